#pragma once
#include <array>
#include <QIcon>

class QStyle;

// The main menu's nine icons by index: 0 save, 2 log, 3 help, 4 exit, 5 debug on, 6 about,
// 7 database update, 8 field selection (1 is not used by any item).
std::array<QIcon, 9> MenuIcons(const QStyle& style);
