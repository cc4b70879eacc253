// Build tool: writes the gencat source of the program's message catalogue
// from the built-in table, so that the shipped catalogue and the defaults
// never differ.
//
//   mkgencat OUTPUT.msg
//
// Fails (and leaves no output) when the table is not sorted by set and number
// or a write fails.
#include <cstdio>

#include "catalog.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkgencat OUTPUT.msg\n");
        return 2;
    }
    for (std::size_t i = 1; i < gCatalogueCount; ++i) {
        const CatalogueEntry& before = gCatalogueTable[i - 1];
        const CatalogueEntry& entry = gCatalogueTable[i];
        if (entry.set < before.set || (entry.set == before.set && entry.number <= before.number)) {
            std::fprintf(stderr, "mkgencat: catalogue table out of order at set %d number %d\n",
                         entry.set, entry.number);
            return 1;
        }
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    int failed = Cat_WriteGencatSource(out, gCatalogueTable, gCatalogueCount);
    if (std::fclose(out) != 0) failed = 1;
    if (failed) {
        std::fprintf(stderr, "mkgencat: cannot write %s\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
