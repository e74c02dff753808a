// resource_file.h -- reads a resource that the build made
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::vector<unsigned char> read_resource(const std::string& name) {
    std::ifstream in(std::string(QV_CONTENT_GEN) + "/" + name, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
