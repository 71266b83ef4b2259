#include <cstdio>

int main()
{
    std::puts("Quenwick: the main window is not built yet.");
    return 0;
}
