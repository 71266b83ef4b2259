/*
 * Strict orderings on a single key, for sorting and max_element.
 */
#include "Bar.h"

bool CompareBarWidth(Bar a, Bar b)
{
    return a.Width < b.Width;
}

bool CompareBarPosition(Bar a, Bar b)
{
    return a.Position < b.Position;
}

bool BarWidthLess(const Bar& a, const Bar& b)
{
    return a.Width < b.Width;
}
