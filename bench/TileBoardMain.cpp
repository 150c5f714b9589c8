// tile_board BOARD N OUT: writes the board description BOARD tiled N times to
// OUT (see TileBoard.h), for trying the host and the export on large boards.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "TileBoard.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tile_board BOARD COPIES OUT\n");
        return 2;
    }
    try {
        bench::TileBoardFile(argv[1], std::atoi(argv[2]), argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tile_board: %s\n", e.what());
        return 1;
    }
    return 0;
}
