// The modelling menu's model-building items.
#pragma once

namespace ormex {

// Registers the template choice (item 17) and the preliminary models of the selected layers
// (item 21) with the frame's command table.
void RegisterModelBuilderMenus();

} // namespace ormex
