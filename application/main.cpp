#include <cstdio>

int main()
{
    std::puts("Quillmere: the application is not built yet.");
    return 0;
}
