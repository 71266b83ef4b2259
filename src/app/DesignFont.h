#pragma once
// The font the program's windows were designed in: MS Sans Serif at 11 pixels, or where that is
// missing the nearest sans-serif font this system has. Layouts and caption widths assume it.
class QWidget;

void UseDesignFont(QWidget& window);
