// Minimal versions until the modelling and motif services land: each says so.
#include "core/alerts.h"
#include "net/import.h"

namespace ormex {

namespace {
void NotYet() {
    ShowMessage("Sorry, the modelling server cannot be reached from this version.", 0);
}
} // namespace

void ImportModellingResults(const char *) {
    NotYet();
}
void ImportTemplateSearchResults(const char *) {
    NotYet();
}
void SubmitTemplateSearch() {
    NotYet();
}
i32 ImportMotifSearchResults(const char *) {
    NotYet();
    return 1;
}
void UpdateAlignmentSelection() {
    ShowMessage("Sorry, remote alignments cannot be read in this version.", 0);
}

} // namespace ormex
