// Hand edits of a layer's H-bond list: a record added or removed between two picked atoms.
#pragma once
#include "model/pick_record.h"
#include "platform/types.h"

namespace ormex {

enum class HandHbondResult : u8 {
    Done,        // a record was added or removed (or, for a removal, none matched)
    OtherLayers, // the two atoms lie in different layers: nothing changed
    NoRoom,      // the list could not grow (a note was shown): nothing added
};

// Appends an H-bond between the two picks (a picked hydrogen is always the donor, whichever
// was picked first). Its colour is the strong one when the picked atoms are at most
// HbondParams[1] apart, else the weak one.
HandHbondResult AddHandHbond(PickRecord first, PickRecord second);
// Deletes the first record joining the two picks, in either order; the list is trimmed
// (freed when emptied).
HandHbondResult RemoveHandHbond(PickRecord first, PickRecord second);

} // namespace ormex
