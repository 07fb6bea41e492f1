/* The grammar of the script language. The parser executes each statement in the action of
   the rule that recognises it (only while execution is on); loops, jumps and subroutines
   move the reading point of the script file (script/reread.cpp) and clear the lookahead.
   The statement list is left-recursive, so finished statements do not pile up on the
   parser's stacks: a script of any length and a loop of any number of turns run in bounded
   stack space, and only deeply nested expressions can exhaust it ("memory exhausted").
   Commands are one generic rule: a command word followed by words and expressions, matched
   against the patterns of the command table (script/commands.h). */

%code top {
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <limits.h>
/* The parser's stacks, when they outgrow their first room, go to heap blocks that a script
   error (thrown out of an action) would leave behind: they are tracked and freed. */
void* ormex_ScriptStackAlloc(size_t bytes);
void ormex_ScriptStackFree(void* block);
#define YYMALLOC ormex_ScriptStackAlloc
#define YYFREE ormex_ScriptStackFree
}

%code requires {
#include "script/parse_value.h"
}

%code {
#include "script/actions.h"
#include "script/scanner.h"
#include "script/interp.h"
using namespace ormex;
}

%define api.value.type {ormex::ParseValue}
%define parse.error simple

%token PLEASEDO THANKYOU INTERACTIVEEND
%token IF ELSE WHILE DOSTART DOEND BREAK GOTO SUB RETURN MENU STOP SILENT LABEL
%token CMDWORD WORD IDENT COLOR INLINE
%token VARIABLE STRING INTEGER FLOAT
%token CAST FSTRING DECL VECTORCAST
%token FUNC GET
%token AND OR NOT CROSS
%token EQ NE GE LE SHIFTR INC DEC
%token BADSTRING

%left OR
%left AND
%left '&'
%left '+' '-'
%left '*' '/' '%' CROSS
%precedence UNARY

/* A command's items are expressions written one after the other: "-" after an expression
   is a subtraction (a negative number is one token), "[" after a variable or its first
   index indexes it, "++"
   and "--" after a variable are postfix. */
%expect 5

%%

program
    : header stmts THANKYOU      { ThankYou(); YYACCEPT; }
    | stmts THANKYOU             { ThankYou(); YYACCEPT; }
    ;

header
    : PLEASEDO                   { InitScriptMemory(); }
    ;

stmts
    : %empty
    | stmts stmt
    ;

stmt
    : ';'
    | expr ';'                   { ExprStatement($1); }
    | assignment ';'
    | declaration ';'
    | command ';'
    | IF cond '{'                { OpenIf($2.truth); }
    | '}' ELSE '{'               { OpenElse(); }
    | '}'                        { if (CloseBlock(yychar == WHILE)) yyclearin; }
    | WHILE cond '{'             { OpenWhile($2.truth); }
    | DOSTART                    { DoStart(); }
    | DOEND cond ';'             { if (DoEnd($2.truth)) yyclearin; }
    | BREAK ';'                  { Break(); }
    | LABEL                      { RegisterLabel($1.label); }
    | GOTO                       { if (Goto($1.label)) yyclearin; }
    | SUB                        { if (CallSub($1.label)) yyclearin; }
    | RETURN ';' '}'             { const int r = Return(); if (r == 2) YYACCEPT; if (r == 1) yyclearin; }
    | MENU expr ';'              { MenuStatement($2); }
    | STOP ';'                   { if (Stop(false)) YYACCEPT; }
    | SILENT STOP ';'            { if (Stop(true)) YYACCEPT; }
    | INTERACTIVEEND             { if (TypedCommandEnd()) YYACCEPT; }
    ;

/* ---- assignments and declarations ---- */

target
    : VARIABLE                                   { Target($$, $1, nullptr, nullptr); }
    | VARIABLE '[' expr ']'                      { Target($$, $1, &$3, nullptr); }
    | VARIABLE '[' expr ']' '[' expr ']'         { Target($$, $1, &$3, &$6); }
    ;

assign_head
    : target '='                                 { AssignBegin($1); $$ = $1; }
    ;

assignment
    : assign_head expr                           { AssignStore($2); }
    | assign_head CMDWORD { BeginCommand($2); } items { StoreCommandValue(); }
    ;

declaration
    : target '=' DECL expr ']'                   { Declare($1, $3, $4, nullptr); }
    | target '=' DECL expr ']' '[' expr ']'      { Declare($1, $3, $4, &$7); }
    ;

/* ---- commands ---- */

command
    : CMDWORD { BeginCommand($1); } items        { RunCommand(); }
    ;

items
    : %empty
    | items item
    ;

item
    : WORD                       { AddCommandWord($1); }
    | COLOR                      { AddCommandColor($1); }
    | expr                       { AddCommandValue($1); }
    | word_item
    ;

/* ---- words of the file, structure and shell commands ---- */
/* Inside a command these stand as plain words: a command word ("save surface of ...",
   "align 1 onto 0 and optimise gaps"), "and" or "&&", ",", ">>", "=" and "inline>". */

word_item
    : CMDWORD                    { AddCommandWord($1); }
    | AND                        { AddCommandText("and"); }
    | ','                        { AddCommandText(","); }
    | SHIFTR                     { AddCommandText(">>"); }
    | '='                        { AddCommandText("="); }
    | INLINE                     { AddCommandText("inline>"); }
    ;

/* ---- conditions ---- */

cond
    : '(' expr EQ expr ')'       { $$.truth = Compare($2, EQ, $4); }
    | '(' expr NE expr ')'       { $$.truth = Compare($2, NE, $4); }
    | '(' expr '<' expr ')'      { $$.truth = Compare($2, '<', $4); }
    | '(' expr '>' expr ')'      { $$.truth = Compare($2, '>', $4); }
    | '(' expr LE expr ')'       { $$.truth = Compare($2, LE, $4); }
    | '(' expr GE expr ')'       { $$.truth = Compare($2, GE, $4); }
    | cond AND cond              { $$.truth = $1.truth & $3.truth; }
    | cond OR cond               { $$.truth = $1.truth | $3.truth; }
    | '(' cond ')'               { $$.truth = $2.truth; }
    ;

/* ---- expressions ---- */

expr
    : expr '+' expr              { Binary($$, $1, '+', $3); }
    | expr '-' expr              { Binary($$, $1, '-', $3); }
    | expr '*' expr              { Binary($$, $1, '*', $3); }
    | expr '/' expr              { Binary($$, $1, '/', $3); }
    | expr '%' expr              { Binary($$, $1, '%', $3); }
    | expr CROSS expr            { Binary($$, $1, CROSS, $3); }
    | expr '&' expr              { Binary($$, $1, '&', $3); }
    | '-' expr %prec UNARY       { Negate($$, $2); }
    | NOT expr %prec UNARY       { Not($$, $2); }
    | CAST expr %prec UNARY      { Cast($$, $1, $2); }
    | FSTRING expr ')' expr %prec UNARY { FormatCast($$, $2, $4); }
    | primary                    { $$ = $1; }
    ;

primary
    : INTEGER                    { $$ = $1; }
    | FLOAT                      { $$ = $1; }
    | STRING                     { StringLiteral($$, $1); }
    | VARIABLE                   { ReadVariable($$, $1); }
    | VARIABLE '[' expr ']'      { ReadElement($$, $1, &$3, nullptr); }
    | VARIABLE '[' expr ']' '[' expr ']' { ReadElement($$, $1, &$3, &$6); }
    | INC VARIABLE               { Increment($$, $2, 1, true); }
    | DEC VARIABLE               { Increment($$, $2, -1, true); }
    | VARIABLE INC               { Increment($$, $1, 1, false); }
    | VARIABLE DEC               { Increment($$, $1, -1, false); }
    | '(' expr ')'               { $$ = $2; }
    | FUNC '(' ')'               { CallFunction($$, $1, 0, nullptr); }
    | FUNC '(' args ')'          { CallFunction($$, $1, $3.truth, nullptr); }
    | '<' expr ',' expr ',' expr '>' { VectorLiteral($$, $2, $4, $6); }
    | '[' row row row row row ']'      { MatrixLiteral($$, $2, $3, $4, $5, $6); }
    | GET WORD WORD layer        { GetValue($$, $2, $3, $4); }
    ;

args
    : expr                       { $$.truth = 1; AddFunctionArg(0, $1); }
    | args ',' expr              { $$.truth = $1.truth + 1; AddFunctionArg($1.truth, $3); }
    ;

row
    : '[' expr ',' expr ',' expr ']'   { MatrixRow($$, $2, $4, $6); }
    ;

layer
    : VARIABLE                   { $$ = $1; }
    | STRING                     { StringLiteral($$, $1); }
    | INTEGER                    { $$ = $1; }
    ;

%%

namespace {
void* gStackBlocks[4];
}

void* ormex_ScriptStackAlloc(size_t bytes) {
    void* p = malloc(bytes);
    for (void*& slot : gStackBlocks) {
        if (!slot) {
            slot = p;
            break;
        }
    }
    return p;
}

void ormex_ScriptStackFree(void* block) {
    for (void*& slot : gStackBlocks)
        if (slot == block) slot = nullptr;
    free(block);
}

void ormex::ReleaseParserStacks() {
    for (void*& slot : gStackBlocks) {
        free(slot);
        slot = nullptr;
    }
}
