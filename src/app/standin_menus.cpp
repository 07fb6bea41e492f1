// The menu bar, menu state and recent files are implemented in menus_*.cpp,
// menustate_*.cpp and recent_*.cpp.
