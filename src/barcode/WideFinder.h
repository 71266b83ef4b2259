#pragma once
#include "Bar.h"

// The two tests by which an element list is split into bars and spaces.
bool IsDarkElement(const Bar& element);
bool IsLightElement(const Bar& element);
