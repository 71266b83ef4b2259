/*
 * Sets a window's font to the design families at 11 pixels and keeps its other font settings.
 */
#include "DesignFont.h"

#include <QWidget>

void UseDesignFont(QWidget& window)
{
    QFont font = window.font();
    // Qt tries these families in order and takes the next one wherever a family is missing.
    font.setFamilies({"MS Sans Serif", "Liberation Sans", "Arial", "DejaVu Sans Condensed", "DejaVu Sans"});
    font.setPixelSize(11);
    window.setFont(font);
}
