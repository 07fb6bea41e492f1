// What the ligand tools share: a hetero group looked up safely, and the pairing of the
// atoms of two groups as they lie (the measure of every ligand superposition).
#pragma once
#include <vector>

#include "model/records.h"
#include "platform/types.h"

namespace ormex {

// A group of a layer with its atom records; G null when the layer or group is missing.
struct HetGroup {
    i16 layer = -1;
    u16 group = kNone16;
    GroupRecord *G = nullptr;
    const AtomRecord *atoms = nullptr;

    // The group (any kind) at (layer, group).
    static HetGroup Of(i16 layer, u16 group);
    // The first group of the layer that is a hetero group (kind 127) and selected.
    static HetGroup FirstSelectedHetero(i16 layer);
    // The first selected group of the layer, of any kind.
    static HetGroup FirstSelected(i16 layer);
    // The element of a slot; 0 for a slot the group does not have.
    u16 Element(u32 slot) const {
        return atoms && G && slot < G->atomCount ? atoms[slot].element : 0;
    }
};

// The work buffers of the pairing, sized for two groups.
class HetPairing {
  public:
    // false after "not enough memory for temp. storage".
    bool Allocate(u32 refSlots, u32 movSlots);
    // The pairing of the moving group with the reference group as they lie (see
    // EvaluateHetSuperposition, measure/ligand_match.h): the counted pairs, their RMS (100000
    // when none) and the pairs of equal elements. pairPositions and pairSlots may be null.
    u32 Evaluate(const HetGroup &ref, const HetGroup &mov, f64 *pairPositions, u16 *pairSlots,
                 f32 *rms, u32 *sameElement);

  private:
    u32 nRef_ = 0, nMov_ = 0;
    std::vector<f32> distm_;    // squared distances, one row per moving slot
    std::vector<f32> bestdist_; // per moving slot: squared distance to its partner
    std::vector<u32> pair_;     // per moving slot: its reference partner
    std::vector<u32> owner_;    // per reference slot: the moving slot holding it
};

} // namespace ormex
