#include "menuitem.h"

MenuItem::MenuItem(QString caption, bool checked) : caption_(std::move(caption)), checked_(checked) {}
