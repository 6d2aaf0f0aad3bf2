#pragma once
// The benchmarks' data: a file of the given size made of pseudo-random bytes, so that nothing on
// the way gains from repeated or compressible contents.
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <vector>

// False when the file could not be written whole.
inline bool writePatternFile(const std::filesystem::path& path, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<char> block(1 << 16);
    unsigned state = 12345;
    for (char& c : block) c = static_cast<char>((state = state * 1103515245 + 12345) >> 16);
    for (std::size_t done = 0; done < size; done += block.size())
        out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - done)));
    return static_cast<bool>(out);
}
