// The print statements.
#include "script/print.h"

#include <cstdio>

#include "core/alerts.h"
#include "script/args.h"
#include "script/functions.h"
#include "script/interp.h"
#include "script/output.h"

namespace ormex {

namespace {
std::FILE* gOut = nullptr;
} // namespace

std::FILE* ScriptOut() { return gOut ? gOut : stdout; }
void SetScriptOut(std::FILE* stream) { gOut = stream; }

std::string PrintText(const ScriptValue& v) {
    switch (Known(v).type) {
        case kScriptString:
            return v.value.s;
        case kScriptInt:
        case kScriptFloat:
        case kScriptVector: {
            char text[kScriptTokenMax + 1];
            if (v.type == kScriptInt) std::snprintf(text, sizeof text, "%d", v.value.i);
            else if (v.type == kScriptFloat) std::snprintf(text, sizeof text, "%f", static_cast<f64>(v.value.f));
            else std::snprintf(text, sizeof text, "%f %f %f", v.value.v[0], v.value.v[1], v.value.v[2]);
            return text;
        }
        default:
            return "";
    }
}

void RunPrint(int pattern, const ScriptCommandArgs& args) {
    switch (pattern) {
        case 0:  // on stdout
            UseStdOut = 1;
            return;
        case 1:  // on dialog
            UseStdOut = 0;
            return;
        case 2: {  // on $f value
            const ScriptValue& f = args.values[0];
            if (f.type == kScriptUnknownVar) {
                // The statement does nothing and the script goes on.
                char text[80];
                std::snprintf(text, sizeof text, "uninitialized variable (%s)", f.name);
                yyerror(text);
                return;
            }
            if (f.type != kScriptFile || !f.value.file) ScriptFail("can't print on file: variable is not a file");
            const std::string text = PrintText(args.values[1]);
            std::fprintf(f.value.file, "%s\n", text.c_str());
            return;
        }
        default: {
            const std::string text = PrintText(args.values[0]);
            if (UseStdOut) {
                std::fprintf(ScriptOut(), "%s\n", text.c_str());
                std::fflush(ScriptOut());
            } else {
                ShowMessage(text.c_str(), 0);
            }
        }
    }
}

} // namespace ormex
