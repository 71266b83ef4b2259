// Placeholders until the Code 39 finders arrive: they read nothing.
#include "Code39Finders.h"
#include "ScanContext.h"

std::string RL39(ScanContext& context, std::int32_t, std::int32_t)
{
    context.State.BarcodeFound = false;
    return {};
}

std::string ParabolaFit39(ScanContext& context, std::int32_t, std::int32_t)
{
    context.State.BarcodeFound = false;
    return {};
}

std::string WideFinder(ScanContext& context, BarList)
{
    context.State.BarcodeFound = false;
    return {};
}
