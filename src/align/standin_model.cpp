// Minimal version until the full implementation lands: the alignment snapshot's storage.
#include "align/msf.h"
#include "model/reset.h"

namespace ormex {

MsfEntry gMSF[kMsfRows];
void* gSSL = nullptr;
u16 gNbSEQ = 0;
i16 gAlignRefSeq = 0;

namespace {
void ResetAlignReference() { gAlignRefSeq = 0; }
GlobalResetRegistrar gResetAlignReference(&ResetAlignReference);
} // namespace

} // namespace ormex
