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
%token FUNC FUNC0 GET
%token AND OR NOT CROSS
%token EQ NE GE LE SHIFTR INC DEC
%token BADSTRING

/* Words of the selection, set, display and query statements (script/selections.cpp,
   script/settings_vars.cpp, script/display.cpp, script/queries.cpp). The quoted alias is
   the keyword as written; tools/script_command_table.py reads it. */
%token K_SELECT "select" K_DESELECT "deselect" K_SET "set" K_COLORCMD "color"
%token K_SHOW "show" K_HIDE "hide" K_CENTER "center" K_LAYERFLAG "layerflag"
%token K_ACTIVATE "activate" K_AUTO "auto"
%token K_IN "in" K_OF "of" K_TO "to" K_BY "by" K_LAYER "layer" K_WITH "with"
%token K_WITHIN "within" K_MATCHING "matching" K_IDENTICAL "identical"
%token K_SIMILAR "similar" K_USING "using"
%token QUERY LAYERCOUNT SUBSTRING ROTAMERPROB ASK

%left OR
%left AND
%left '&'
%left '+' '-'
%left '*' '/' '%' CROSS
%precedence UNARY
%precedence K_USING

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
    /* Lines keep their number in the file: the reset does not restart the count. */
    : PLEASEDO                   { const i32 line = yylineno; InitScriptMemory(); yylineno = line; }
    ;

stmts
    : %empty
    | stmts stmt                 { selDepth = 0; /* each statement starts with no selection level */ }
    ;

stmt
    : ';'
    | expr ';'                   { ExprStatement($1); }
    | assignment ';'
    | declaration ';'
    | command ';'
    | IF cond '{'                { OpenIf($2.truth); }
    | '}' ELSE '{'               { OpenElse(); }
    | '}'                        { if (CloseBlock(yychar == WHILE, yychar == DOSTART)) yyclearin; }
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
    | select_stmt ';'
    | set_stmt ';'
    | display_stmt ';'
    | surface_stmt ';'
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
    | assign_head cmd_begin items                { StoreCommandValue(); }
    | assign_head selection_value
    ;

declaration
    : target '=' DECL expr ']'                   { Declare($1, $3, $4, nullptr); }
    | target '=' DECL expr ']' '[' expr ']'      { Declare($1, $3, $4, &$7); }
    ;

/* ---- commands ---- */

command
    : cmd_begin items                            { RunCommand(); }
    ;

cmd_begin
    : CMDWORD                                    { BeginCommand($1); }
    ;

items
    : %empty
    | items item
    ;

item
    : word                       { AddCommandWord($1); }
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
    /* A command used as a value is the left side of a comparison ("if (rms of 1 and 0
       using "CA" < 0.5)"); on the right side it stands in parentheses. */
    | '(' cmd_begin items EQ expr ')'  { ParseValue c; CommandValue(c); $$.truth = Compare(c, EQ, $5); }
    | '(' cmd_begin items NE expr ')'  { ParseValue c; CommandValue(c); $$.truth = Compare(c, NE, $5); }
    | '(' cmd_begin items '<' expr ')' { ParseValue c; CommandValue(c); $$.truth = Compare(c, '<', $5); }
    | '(' cmd_begin items '>' expr ')' { ParseValue c; CommandValue(c); $$.truth = Compare(c, '>', $5); }
    | '(' cmd_begin items LE expr ')'  { ParseValue c; CommandValue(c); $$.truth = Compare(c, LE, $5); }
    | '(' cmd_begin items GE expr ')'  { ParseValue c; CommandValue(c); $$.truth = Compare(c, GE, $5); }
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
    | '(' cmd_begin items ')'    { CommandValue($$); }
    | FUNC '(' ')'               { CallFunction($$, $1, 0, nullptr); }
    | FUNC0                      { CallFunction($$, $1, 0, nullptr); }
    | FUNC '(' args ')'          { CallFunction($$, $1, $3.truth, nullptr); }
    | '<' expr ',' expr ',' expr '>' { VectorLiteral($$, $2, $4, $6); }
    | '[' row row row row row ']'      { MatrixLiteral($$, $2, $3, $4, $5, $6); }
    | query                      { $$ = $1; }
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

/* A word of a command's items: the keywords that the statements below use as tokens stay
   plain words there. */
word
    : WORD | K_IN | K_OF | K_TO | K_BY | K_LAYER | K_WITH | K_WITHIN | K_MATCHING
    | K_IDENTICAL | K_SIMILAR | K_USING | K_SELECT | K_DESELECT | K_SET | K_COLORCMD
    | K_SHOW | K_HIDE | K_CENTER | K_ACTIVATE | K_AUTO
    ;

/* ==== Selections, settings, display commands and queries ====
   A selection expression is evaluated while it is reduced, on the layer its statement set
   before reading it (SelPrepare), and leaves its result as that layer's selection. */

selection
    : sel_primary                        { $$ = $1; }
    | selection AND selection            { SelCombine($$, $1, AND, $3); }
    | selection OR selection             { SelCombine($$, $1, OR, $3); }
    | '(' selection ')'                  { $$ = $2; }
    ;

sel_primary
    : WORD                               { SelWord($$, $1); }
    | sel_list                           { $$ = $1; }
    ;

/* "res", "name", "chain", "num", "pos", "seq" and their items, joined as "or". */
sel_list
    : sel_head sel_item                  { SelListItem($$, $1, $2, true); }
    | sel_list ',' sel_item              { SelListItem($$, $1, $3, false); }
    ;

sel_head
    : WORD                               { $$ = $1; }
    ;

sel_item
    : sel_arg                            { SelItem($$, $1, nullptr); }
    | sel_arg K_TO sel_arg               { SelItem($$, $1, &$3); }
    ;

sel_arg
    : STRING                             { StringLiteral($$, $1); }
    | INTEGER                            { $$ = $1; }
    | VARIABLE                           { ReadVariable($$, $1); }
    ;

/* The layer of the selection that follows: the current layer. */
sel_here
    : %empty                             { SelPrepare(nullptr); }
    ;

select_stmt
    : K_SELECT sel_here selection        { SelectStatement($3); }
    | K_SELECT K_IN layer { SelPrepare(&$3); } selection  { SelectStatement($5); }
    | K_SELECT VARIABLE                  { SelectVariable($2); }
    | K_SELECT K_LAYER layer             { SelectLayer($3, true); }
    | K_DESELECT K_LAYER layer           { SelectLayer($3, false); }
    | K_SELECT K_MATCHING WORD[between] layer AND layer K_BY expr  { SelectMatching($3, $4, $6, $8); }
    | K_SELECT K_IDENTICAL WORD[between] layer AND layer           { SelectIdentical($3, $4, $6, 20); }
    | K_SELECT K_SIMILAR WORD[between] layer AND layer             { SelectIdentical($3, $4, $6, 21); }
    ;

/* Assignments whose value is a selection or a surface snapshot. */
selection_value
    : K_SELECT K_IN layer { SelPrepare(&$3); } selection  { StoreSelection($5); }
    | K_SELECT K_IN layer K_WITH WORD[rms] expr K_OF layer { SelectWithRms($3, $5, $6, $8); }
    | K_SELECT K_IN layer K_WITH CMDWORD[rms] expr K_OF layer { SelectWithRms($3, $5, $6, $8); }
    | K_SELECT K_WITHIN expr K_OF VARIABLE                { SelectWithin($3, $5, nullptr); }
    | K_SELECT K_WITHIN expr K_OF VARIABLE WORD[sidechain] { SelectWithin($3, $5, &$6); }
    | WORD[surface] K_OF layer                            { SurfaceSnapshot($1, $3); }
    | WORD[surface] WORD[overlap] '(' layer ',' layer ')' { SurfaceOverlap($1, $2, $4, $6); }
    ;

/* A layer's surface put back from a surface variable's element. */
surface_stmt
    : WORD[surface] K_OF layer '=' VARIABLE '[' expr ']'  { SurfaceRestore($1, $3, $5, $7); }
    ;

set_stmt
    : K_SET IDENT '=' { SetProgramBegin($2); } expr       { SetProgramStore($5); }
    | K_SET WORD[coord] STRING K_OF VARIABLE K_TO expr    { SetCoord($2, $3, $5, $7); }
    | K_SET WORD[ca_trace] WORD[on_or_off] WORD[for] layer { SetCaTrace($2, $3, $4, $5); }
    | K_SET WORD[light] expr WORD[on_or_off]              { SetLightOn($2, $3, $4); }
    | K_SET WORD[light] expr ',' expr                     { SetLightValue($2, $3, $5, false); }
    | K_SET WORD[light] expr K_TO expr                    { SetLightValue($2, $3, $5, true); }
    | K_SET WORD[label_or_surface] WORD[render] WORD[kind] K_TO expr { SetKind($2, $3, &$4, $6); }
    | K_SET WORD[label_or_surface] WORD[kind_or_transparency] K_TO expr { SetKind($2, $3, nullptr, $5); }
    | K_SET WORD[render] WORD[size] K_TO expr ',' expr    { SetRenderSize($2, $3, $5, $7); }
    | K_SET WORD[background] K_COLORCMD expr              { SetBackground($2, $4); }
    | K_SET WORD[atom] STRING K_COLORCMD K_TO expr        { SetAtomColour($2, $3, $6); }
    | K_SET WORD[Bfactor] WORD[from] layer K_TO layer     { SetBfactorFrom($2, $3, $4, $6); }
    | K_SET K_IN layer WORD[loop] expr                    { SetLoop($3, $4, $5); }
    | K_SET bad_set_start                                 { BadSet(); }
    ;

bad_set_start
    : VARIABLE | INTEGER | FLOAT | STRING | '=' | ';'
    ;

parts
    : part                               { $$ = $1; }
    | parts ',' part                     { AddPart($$, $1, $3); }
    ;

part
    : WORD                               { Part($$, $1); }
    ;

colour
    : K_IN COLOR                         { $$ = $2; }
    | K_BY expr                          { ColourByVector($$, $2); }
    ;

display_stmt
    : K_COLORCMD K_IN layer { SelPrepare(&$3); } parts K_OF selection colour  { ColorCommand($5, $7, $8); }
    | K_COLORCMD parts K_OF sel_here selection colour    { ColorCommand($2, $5, $6); }
    | K_COLORCMD parts K_OF VARIABLE colour              { ColorVariable($2, $4, $5); }
    | K_COLORCMD layer K_BY STRING                       { ColorScheme($2, $4); }
    | K_SHOW K_IN layer { SelPrepare(&$3); } parts K_OF selection   { ShowHide(true, $5, $7); }
    | K_HIDE K_IN layer { SelPrepare(&$3); } parts K_OF selection   { ShowHide(false, $5, $7); }
    | K_SHOW parts K_OF VARIABLE                         { ShowHideVariable(true, $2, $4); }
    | K_HIDE parts K_OF VARIABLE                         { ShowHideVariable(false, $2, $4); }
    | K_SHOW WORD[cavity] '(' layer ',' expr ')'         { ShowCavity(true, $2, $4, $6); }
    | K_HIDE WORD[cavity] '(' layer ',' expr ')'         { ShowCavity(false, $2, $4, $6); }
    | K_SHOW WORD[sim_score_or_space_or_codon] K_IN WORD[alignment]  { AlignmentOption(true, $2, $4); }
    | K_HIDE WORD[sim_score_or_space_or_codon] K_IN WORD[alignment]  { AlignmentOption(false, $2, $4); }
    | K_CENTER WORD[on] VARIABLE                         { CenterOnVariable($2, $3); }
    | K_CENTER WORD[on] WORD[visible]                    { CenterOnVisible($2, $3); }
    | K_LAYERFLAG '(' layer ',' WORD[flag] ')' '=' expr  { SetLayerFlag($3, $5, $8); }
    | K_ACTIVATE K_LAYER layer                           { ActivateLayer($3); }
    | K_AUTO CMDWORD[redraw] WORD[on_or_off]             { AutoRedraw($2, $3); }
    ;

/* Queries and computed values written as expressions. */
query
    : GET WORD[matrix_or_seq_or_ss_or_codon_or_selection] K_OF layer { GetOf($$, $2, $4); }
    | GET WORD[max_or_avg] WORD[Bfactor] K_OF WORD[backbone] layer  { GetBfactor($$, $2, $3, $5, $6); }
    | GET WORD[coord] STRING K_OF layer                  { GetCoord($$, $2, $3, $5); }
    | GET IDENT                                          { GetProgramVariable($$, $2); }
    | QUERY K_OF layer                                   { QueryOf($$, $1, $3); }
    | QUERY '(' args ')'                                 { CallFunction($$, $1, $3.truth, nullptr); }
    | LAYERCOUNT                                         { LayerCount($$); }
    | K_LAYERFLAG '(' layer ',' WORD[flag] ')'           { GetLayerFlag($$, $3, $5); }
    | ROTAMERPROB expr K_OF layer                        { RotamerProb($$, $2, $4); }
    | SUBSTRING expr K_OF expr %prec UNARY               { Substring($$, $2, $4, nullptr); }
    | SUBSTRING expr K_OF expr K_USING expr %prec UNARY  { Substring($$, $2, $4, &$6); }
    | ASK expr %prec UNARY                               { Ask($$, $2); }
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
