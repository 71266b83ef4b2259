// make_empty_db PATH: creates the look-up database at PATH when no file of that name exists.
#include <cstdio>
#include <string>
#include "EmptyDatabase.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_empty_db PATH\n");
        return 2;
    }
    std::string error;
    switch (CreateEmptyDatabase(argv[1], error)) {
    case EmptyDatabaseResult::Created:
        std::printf("Created %s\n", argv[1]);
        return 0;
    case EmptyDatabaseResult::AlreadyThere:
        return 0;
    case EmptyDatabaseResult::Failed:
        break;
    }
    std::fprintf(stderr, "make_empty_db: %s\n", error.c_str());
    return 1;
}
