// The Worksheet window's main menu as data: every item with its component
// name, caption, help context, shortcut and handler, in menu order, so the Qt
// window builds its menus from it and tests check them against one list.
#pragma once

#include <span>

namespace zk {

class TWkFrm;

struct WorksheetMenuItem {
  int Level;             // 0: on the menu bar; 1: in a menu; 2 and deeper: in submenus
  const char* Name;      // component name ("AttachDSF1")
  const char* Caption;   // "&" marks the accelerator
  int HelpContext;       // 0: none
  const char* ShortCut;  // "F6" .. "F10", or ""
  void (TWkFrm::*Click)();  // null for a menu that only opens its items
  // Null: always available. Otherwise the item is shown disabled while its
  // command's module has not registered (it then does nothing).
  bool (*Available)();
};

std::span<const WorksheetMenuItem> WorksheetMenu();

}  // namespace zk
