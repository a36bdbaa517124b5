// Parsing of the known-answer files shared by the cipher drivers.
#include "VectorFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

namespace brellik::test {
namespace {

std::string Trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

}  // namespace

const std::string& Vector::Text(const std::string& name) const
{
    const auto it = fields.find(name);
    if (it == fields.end())
        throw std::runtime_error("vector at line " + std::to_string(line) + " has no " + name);
    return it->second;
}

std::vector<BYTE> Vector::Bytes(const std::string& name) const
{
    const std::string& hex = Text(name);
    if (hex.size() % 2 != 0)
        throw std::runtime_error("odd hex length in " + name + " at line " + std::to_string(line));
    std::vector<BYTE> out;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        out.push_back(static_cast<BYTE>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

int Vector::Number(const std::string& name) const { return std::stoi(Text(name)); }

std::vector<Vector> ReadVectorFile(const std::string& relativePath)
{
    const std::string path = std::string(BRELLIK_TEST_DATA_DIR) + "/" + relativePath;
    std::ifstream in(path);
    std::vector<Vector> vectors;
    if (!in) {
        ADD_FAILURE() << "cannot open " << path;
        return vectors;
    }
    Vector current;
    std::string line;
    int number = 0;
    auto flush = [&] {
        if (!current.fields.empty())
            vectors.push_back(current);
        current = Vector{};
    };
    while (std::getline(in, line)) {
        ++number;
        const std::string t = Trim(line);
        if (t.empty()) {
            flush();
            continue;
        }
        if (t[0] == '#')
            continue;
        const auto eq = t.find('=');
        if (eq == std::string::npos) {
            ADD_FAILURE() << path << ":" << number << ": expected Name = value";
            continue;
        }
        if (current.fields.empty())
            current.line = number;
        current.fields[Trim(t.substr(0, eq))] = Trim(t.substr(eq + 1));
    }
    flush();
    return vectors;
}

}  // namespace brellik::test
