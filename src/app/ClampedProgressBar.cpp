/*
 * Sets up a 0–100 bar without text and clamps each position into its current range.
 */
#include "ClampedProgressBar.h"

#include <algorithm>

ClampedProgressBar::ClampedProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
}

void ClampedProgressBar::setPosition(int position)
{
    setValue(std::clamp(position, minimum(), maximum()));
}
