#pragma once
// The router's fixed tables as text, one entry per line, in table order. Blanks separate the words;
// some lines carry double or trailing blanks, which the router's tokenizer drops.
#include <string>
#include <vector>

namespace vemo {

// The 29 chip components of every CAB: kind, name, nodes.
std::vector<std::string> cabComponentTableLines();
// The 192 whole paths inside a CAB: node count, hub code, ":", nodes, ":", switches.
std::vector<std::string> cabPathTableLines();
// The 76 single hops inside a CAB, in the same form.
std::vector<std::string> cabEdgeTableLines();
// The 630 capacitor plate switches: CAB node, plate node, switch.
std::vector<std::string> capacitorSwitchTableLines();

} // namespace vemo
