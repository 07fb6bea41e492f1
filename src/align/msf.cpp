// The alignment snapshot's storage, and what happens to it when layers go.
#include "align/msf.h"

#include <cstdlib>

#include "core/reset.h"
#include "model/layers.h"

namespace ormex {

MsfEntry gMSF[kMsfRows];
void* gSSL = nullptr;
u16 gNbSEQ = 0;
i16 gAlignRefSeq = 0;

void NilMSF(u8 freeCells) {
    gNbSEQ = 0;
    for (MsfEntry& e : gMSF) {
        if (freeCells) std::free(e.cells);
        e.cells = nullptr;
    }
    std::free(gSSL);
    gSSL = nullptr;
}

namespace {

void ResetAlignReference() { gAlignRefSeq = 0; }
GlobalResetRegistrar gResetAlignReference(&ResetAlignReference);

// The reference follows a removal; when the reference itself goes, layer 0 becomes it.
void FollowRemovedLayer(i16 removed) {
    if (gAlignRefSeq > removed) --gAlignRefSeq;
    else if (gAlignRefSeq == removed) gAlignRefSeq = 0;
}

void DisposeSnapshot() { NilMSF(1); }

LayerNoticeSubscriber gAlignNotices({nullptr, &FollowRemovedLayer, &DisposeSnapshot}, 20);

} // namespace

} // namespace ormex
