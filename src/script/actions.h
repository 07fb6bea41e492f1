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
bool CloseBlock(bool lookaheadIsWhile, bool lookaheadIsDo);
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

// Commands (script/commands.cpp).
void BeginCommand(const ParseValue &word);
void AddCommandWord(const ParseValue &word);
void AddCommandText(const char *word); // a word given by the grammar ("and", ",", ">>" ...)
void AddCommandValue(const ParseValue &value);
void AddCommandColor(const ParseValue &colour);
void RunCommand();
// A command written as the value of an assignment: its value is stored into the target.
void StoreCommandValue();
// A command used as a value inside an expression ("(rms of 1 and 0 using \"CA\")").
void CommandValue(ParseValue &out);

// Selection expressions and the select statements (script/selections.cpp).
void SelPrepare(const ParseValue *layer); // null: the current layer
void SelWord(ParseValue &out, const ParseValue &word);
void SelItem(ParseValue &out, const ParseValue &first, const ParseValue *last);
void SelListItem(ParseValue &out, const ParseValue &head, const ParseValue &item, bool first);
void SelCombine(ParseValue &out, const ParseValue &a, int op, const ParseValue &b);
void SelectStatement(const ParseValue &selection);
void SelectVariable(const ParseValue &name);
void SelectLayer(const ParseValue &layer, bool on);
void SelectMatching(const ParseValue &between, const ParseValue &a, const ParseValue &b,
                    const ParseValue &cutoff);
void SelectIdentical(const ParseValue &between, const ParseValue &a, const ParseValue &b, int mode);
void StoreSelection(const ParseValue &selection);
void SelectWithRms(const ParseValue &a, const ParseValue &rms, const ParseValue &cutoff,
                   const ParseValue &b);
void SelectWithin(const ParseValue &distance, const ParseValue &name, const ParseValue *side);
void SurfaceSnapshot(const ParseValue &surface, const ParseValue &layer);
// surface of <layer> = $S[i]: the layer's surface replaced by a copy of element i.
void SurfaceRestore(const ParseValue &surface, const ParseValue &layer, const ParseValue &name,
                    const ParseValue &index);
void SurfaceOverlap(const ParseValue &surface, const ParseValue &overlap, const ParseValue &a,
                    const ParseValue &b);

// Set statements and program variables (script/settings_vars.cpp).
void SetProgramBegin(const ParseValue &name);
void SetProgramStore(const ParseValue &value);
void GetProgramVariable(ParseValue &out, const ParseValue &name);
void SetCoord(const ParseValue &coord, const ParseValue &atom, const ParseValue &sel,
              const ParseValue &to);
void SetCaTrace(const ParseValue &word, const ParseValue &onOff, const ParseValue &forWord,
                const ParseValue &layer);
void SetLightOn(const ParseValue &light, const ParseValue &n, const ParseValue &onOff);
void SetLightValue(const ParseValue &light, const ParseValue &n, const ParseValue &value,
                   bool position);
void SetKind(const ParseValue &what, const ParseValue &w2, const ParseValue *w3,
             const ParseValue &value);
void SetRenderSize(const ParseValue &render, const ParseValue &size, const ParseValue &w,
                   const ParseValue &h);
void SetBackground(const ParseValue &background, const ParseValue &colour);
void SetAtomColour(const ParseValue &atom, const ParseValue &name, const ParseValue &colour);
void SetBfactorFrom(const ParseValue &bfactor, const ParseValue &from, const ParseValue &a,
                    const ParseValue &b);
void SetLoop(const ParseValue &layer, const ParseValue &loop, const ParseValue &n);
[[noreturn]] void BadSet();

// Display and colour commands (script/display.cpp).
void Part(ParseValue &out, const ParseValue &word);
void AddPart(ParseValue &out, const ParseValue &parts, const ParseValue &part);
void ColourByVector(ParseValue &out, const ParseValue &colour);
void ColorCommand(const ParseValue &parts, const ParseValue &sel, const ParseValue &colour);
void ColorVariable(const ParseValue &parts, const ParseValue &name, const ParseValue &colour);
void ColorScheme(const ParseValue &layer, const ParseValue &scheme);
void ShowHide(bool show, const ParseValue &parts, const ParseValue &sel);
void ShowHideVariable(bool show, const ParseValue &parts, const ParseValue &name);
void ShowCavity(bool show, const ParseValue &cavity, const ParseValue &layer,
                const ParseValue &piece);
void AlignmentOption(bool show, const ParseValue &option, const ParseValue &alignment);
void CenterOnVariable(const ParseValue &on, const ParseValue &name);
void CenterOnVisible(const ParseValue &on, const ParseValue &visible);
void SetLayerFlag(const ParseValue &layer, const ParseValue &flag, const ParseValue &value);
void GetLayerFlag(ParseValue &out, const ParseValue &layer, const ParseValue &flag);
void ActivateLayer(const ParseValue &layer);
void AutoRedraw(const ParseValue &redraw, const ParseValue &onOff);

// Queries and computed values (script/queries.cpp).
void GetOf(ParseValue &out, const ParseValue &word, const ParseValue &ref);
void GetBfactor(ParseValue &out, const ParseValue &which, const ParseValue &bfactor,
                const ParseValue &backbone, const ParseValue &ref);
void GetCoord(ParseValue &out, const ParseValue &coord, const ParseValue &atom,
              const ParseValue &ref);
void QueryOf(ParseValue &out, const ParseValue &word, const ParseValue &ref);
void LayerCount(ParseValue &out);
void RotamerProb(ParseValue &out, const ParseValue &n, const ParseValue &ref);
void Substring(ParseValue &out, const ParseValue &n, const ParseValue &s, const ParseValue *d);
void Ask(ParseValue &out, const ParseValue &question);

} // namespace ormex
