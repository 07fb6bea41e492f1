// Requests prepared as web pages the user sends from a browser: the form templates of the
// installation ("KM_req.htm", "KM_templ.htm"), in which each '$' marks a place to fill, are
// filled with the modelling-server settings and the target sequence (every filled value
// HTML-escaped) and opened in the browser; and files opened with their desktop application.
// Other programs are started by argument list (xdg-open), never through a shell.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "platform/types.h"

namespace ormex {

// Copies the template into the new file outPath with its '$' places filled in order by
// values (HTML-escaped; further '$' by nothing). The caller removes the old page first: a
// name there again (a link to a file elsewhere above all) is refused, never written through.
// 0 done, 1 outPath cannot be made or written ("Cannot write temp. file PATH: REASON.").
u32 FillTemplateWith(const char *outPath, std::FILE *templ, const std::vector<std::string> &values);
// Build and open the template-search page (usrstuff "temp-000.htm": the template server's
// address and the raw-sequence layer in FASTA form) and the modelling request page (temp
// "KeldaModelRequest-000.htm" with every layer in "KeldaModelRequest-000.orx").
i32 SubmitTemplateRequest();
i32 SubmitModelRequest();
// Opens usrstuff "user.htm" (name exactly "user.htm") or the named file of _stuff_ with
// its desktop application; a missing file is reported with the folder searched.
i32 DoOpenWWW(const char *name);
// Opens the file with its desktop application: 0 started, -600 when no opener runs.
i16 OpenSelection(const char *path);
// Text with &, <, >, " and ' written as HTML character references.
std::string HtmlEscape(const std::string &text);

} // namespace ormex
