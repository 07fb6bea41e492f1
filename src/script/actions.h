// What the grammar's actions call: each statement, expression form and condition of the
// script language. Each action does nothing while execution is off, except the bookkeeping
// of blocks, loops and labels. A script error throws ScriptError (script/interp.h).
#pragma once
#include "script/parse_value.h"

namespace ormex {

// Statements.
void ThankYou();
void ExprStatement(const ParseValue &e);
bool Stop(bool silent); // true: the run ends
bool TypedCommandEnd(); // true: the run ends
void MenuStatement(const ParseValue &text);

// Blocks, loops, labels and subroutines (script/blocks.cpp). Those answering bool answer
// true when they moved the reading point (the parser drops its lookahead).
void OpenIf(i32 truth);
void OpenElse();
bool CloseBlock(bool lookaheadIsWhile);
void OpenWhile(i32 truth);
void DoStart();
bool DoEnd(i32 truth);
void Break();
void RegisterLabel(const ScriptLabel &label);
bool Goto(const ScriptLabel &label);
bool CallSub(const ScriptLabel &label);
int Return(); // 0 nothing, 1 jumped back, 2 the run ends

// Variables (script/variables.cpp).
void Target(ParseValue &out, const ParseValue &name, const ParseValue *i, const ParseValue *j);
void AssignBegin(const ParseValue &target);
void AssignStore(const ParseValue &value);
void Declare(const ParseValue &target, const ParseValue &decl, const ParseValue &n,
             const ParseValue *m);
void ReadVariable(ParseValue &out, const ParseValue &name);
void ReadElement(ParseValue &out, const ParseValue &name, const ParseValue *i, const ParseValue *j);
void Increment(ParseValue &out, const ParseValue &name, i32 step, bool prefix);

// Expressions (script/expr.cpp).
void StringLiteral(ParseValue &out, const ParseValue &token);
void Binary(ParseValue &out, const ParseValue &a, int op, const ParseValue &b);
void Negate(ParseValue &out, const ParseValue &a);
void Not(ParseValue &out, const ParseValue &a);
void Cast(ParseValue &out, const ParseValue &cast, const ParseValue &a);
void FormatCast(ParseValue &out, const ParseValue &format, const ParseValue &a);
i32 Compare(const ParseValue &a, int op, const ParseValue &b);

// Functions, vectors and matrices (script/functions.cpp, script/vectors.cpp).
void AddFunctionArg(i32 index, const ParseValue &value);
void CallFunction(ParseValue &out, const ParseValue &function, i32 count, const void *unused);
void VectorLiteral(ParseValue &out, const ParseValue &x, const ParseValue &y, const ParseValue &z);
void MatrixRow(ParseValue &out, const ParseValue &a, const ParseValue &b, const ParseValue &c);
void MatrixLiteral(ParseValue &out, const ParseValue &r0, const ParseValue &r1,
                   const ParseValue &r2, const ParseValue &r3, const ParseValue &r4);
void GetValue(ParseValue &out, const ParseValue &w1, const ParseValue &w2, const ParseValue &layer);

// Commands (script/commands.cpp).
void BeginCommand(const ParseValue &word);
void AddCommandWord(const ParseValue &word);
void AddCommandText(const char *word); // a word given by the grammar ("and", ",", ">>" ...)
void AddCommandValue(const ParseValue &value);
void AddCommandColor(const ParseValue &colour);
void RunCommand();
// A command written as the value of an assignment: its value is stored into the target.
void StoreCommandValue();

} // namespace ormex
