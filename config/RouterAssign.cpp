// Pairing the CAM components of a sub-net list with the chip components of their CAB.
#include <utility>

#include "config/Router.h"

namespace {

// Pass 2 of AssignCabComponents uses this to recognise the capacitor on a dynamic switch's node.
// "capCompPreCharge" does not count as one.
bool isCapacitorKind(const std::string& kind)
{
    return kind == "cap" || kind == "capcomp1" || kind == "capcomp2";
}

} // namespace

// Links both components to each other, then records the matching nodes in the node trees of both
// sides. The trees are reached through the current-list pointers, so AssignCabComponents has to
// set those first; with null pointers only the components are linked.
void Router::AssociateComponents(vtComponent* cam, vtComponent* chip, bool swap)
{
    if (!cam || !chip)
        return;
    // The partner pointers own nothing; the component lists do, so removing a component from its
    // list would leave its partner's pointer dangling.
    cam->myPartner = chip;
    chip->myPartner = cam;
    cam->myAssociatedInstanceId = chip->myInstanceId;
    cam->myAssociatedType = chip->myType;
    chip->myAssociatedInstanceId = cam->myInstanceId;
    chip->myAssociatedType = cam->myType;
    // The chip component takes over the CAM's sub-net list id, which the capacitor lookup in pass
    // 2 and GetCabLocationReport search by.
    chip->mySubNetListId = cam->mySubNetListId;
    chip->myValue = cam->myValue;
    chip->myTokens = cam->myTokens;

    // (CAM node, chip node)
    std::vector<std::pair<std::string, std::string>> pairs;
    const std::vector<std::string>& camNodes = cam->myNodes;
    const std::vector<std::string>& chipNodes = chip->myNodes;
    // Nodes are paired only when both sides have at least two. With CAM nodes a, b and chip nodes
    // x, y the pairs are (a, x), (b, y), or with swap (b, x), (a, y); a third node is paired
    // straight in both cases.
    if (camNodes.size() >= 2 && chipNodes.size() >= 2) {
        pairs.emplace_back(camNodes[swap ? 1 : 0], chipNodes[0]);
        pairs.emplace_back(camNodes[swap ? 0 : 1], chipNodes[1]);
        if (camNodes.size() > 2 && chipNodes.size() > 2)
            pairs.emplace_back(camNodes[2], chipNodes[2]);
    }

    if (myCurrentCamNodeTrees)
        for (auto& tree : *myCurrentCamNodeTrees) {
            // The sub-net list is compared too, because one CAB's list can hold trees of several
            // sub-net lists.
            if (tree->myCMCabId != cam->myCMCabId || tree->mySubNetListId != cam->mySubNetListId)
                continue;
            for (const auto& [camNode, chipNode] : pairs)
                if (tree->myNodeId == camNode) {
                    AddUniqueString(tree->myAssociatedNodes, chipNode);
                    // The first matching pair wins, so a CAM node used for two terminals of the
                    // component records one chip node per call.
                    break;
                }
        }
    if (myCurrentChipNodeTrees)
        for (auto& tree : *myCurrentChipNodeTrees) {
            // Chip trees are matched by CAB alone and then take the id of the sub-net list being
            // paired, so the latest pairing on a node sets its id.
            if (tree->myCMCabId != cam->myCMCabId)
                continue;
            for (const auto& [camNode, chipNode] : pairs)
                if (tree->myNodeId == chipNode) {
                    AddUniqueString(tree->myAssociatedNodes, camNode);
                    tree->mySubNetListId = cam->mySubNetListId;
                    break;
                }
        }
}

// Works in two passes because the second finds its targets through the partner names that the
// first one stores. A component for which nothing fits stays unpaired without a message.
void Router::AssignCabComponents(int cab, int subNetListId)
{
    if (cab < 1 || cab > 4)
        return;
    // AssociateComponents reads these pointers. The range check above and the two valid origins
    // guarantee that none is null, so the lists can be dereferenced below.
    myCurrentCab = cab;
    myCurrentSubNetListId = subNetListId;
    myCurrentChipComponents = GetCabComponents(kOriginChip, cab);
    myCurrentCamComponents = GetCabComponents(kOriginCam, cab);
    myCurrentCamNodeTrees = GetCabNodeTrees(kOriginCam, cab);
    myCurrentChipNodeTrees = GetCabNodeTrees(kOriginChip, cab);
    vtComponentList& chips = *myCurrentChipComponents;
    vtComponentList& cams = *myCurrentCamComponents;

    // Returns the first match in list order, so the order of the chip components decides which of
    // several equal ones is taken.
    auto findChip = [&](auto&& match) -> vtComponent* {
        for (auto& k : chips)
            if (match(*k))
                return k.get();
        return nullptr;
    };

    // Pass 1: capacitors, op-amps and the comparator by kind; comparator capacitors go to C1 and C2.
    for (auto& c : cams) {
        if (c->mySubNetListId != subNetListId)
            continue;
        // An empty partner name marks a chip component as free. It is read anew for each CAM
        // component, so two op-amps of one sub-net list get different chip op-amps, and a
        // "capcomp1" does not take C1 once it is used.
        vtComponent* k = findChip([&](const vtComponent& chip) {
            return chip.myAssociatedInstanceId.empty() &&
                   (chip.myType == c->myType || (c->myType == "capcomp1" && chip.myInstanceId == "C1") ||
                    (c->myType == "capcomp2" && chip.myInstanceId == "C2"));
        });
        if (k)
            AssociateComponents(c.get(), k, false);
    }

    // Pass 2: dynamic switches onto the feedback element of their op-amp or the switch of their
    // capacitor plate.
    for (auto& c : cams) {
        if (c->mySubNetListId != subNetListId || c->myNodes.empty())
            continue;
        // A two-node switch belongs to the op-amp of the same sub-net list that has the same two
        // nodes. For switch nodes n1, n2 an op-amp with n2, n1 pairs straight, and one with n1, n2
        // sets swap.
        if (c->myType == "dynswitch2" && c->myNodes.size() >= 2) {
            const std::string& a = c->myNodes[0];
            const std::string& b = c->myNodes[1];
            const vtComponent* opamp = nullptr;
            bool swap = false;
            for (auto& o : cams) {
                if (o->mySubNetListId != subNetListId || o->myType != "opamp" || o->myNodes.size() < 2)
                    continue;
                if (o->myNodes[0] == b && o->myNodes[1] == a) {
                    opamp = o.get();
                    break;
                }
                if (o->myNodes[0] == a && o->myNodes[1] == b) {
                    opamp = o.get();
                    swap = true;
                    break;
                }
            }
            if (!opamp)
                continue;
            // Names are checked in both directions, so only an op-amp paired in pass 1 gets
            // through; otherwise the switch is skipped.
            const vtComponent* chipOpamp = findChip([&](const vtComponent& chip) {
                return chip.myInstanceId == opamp->myAssociatedInstanceId &&
                       chip.myAssociatedInstanceId == opamp->myInstanceId;
            });
            if (!chipOpamp)
                continue;
            // The feedback element follows from the chip op-amp chosen in pass 1: OA1 leads to
            // FB1, OA2 to FB2.
            const std::string feedback = chipOpamp->myInstanceId == "OA1"   ? "FB1"
                                         : chipOpamp->myInstanceId == "OA2" ? "FB2"
                                                                            : "";
            if (vtComponent* target =
                    findChip([&](const vtComponent& chip) { return chip.myInstanceId == feedback; }))
                AssociateComponents(c.get(), target, swap);
        } else if (c->myType == "dynswitch3") {
            const std::string& n = c->myNodes[0];
            std::string capacitor;
            std::string relationship;
            // Branches are stored flat in threes: relationship, kind, instance. The second one
            // starts at index 3 and needs six entries. The branch loop is the outer one, so a
            // capacitor in the first branch is preferred to one in the second; further branches
            // are not looked at.
            for (int branch = 0; branch < 2 && capacitor.empty(); ++branch)
                for (auto& tree : *myCurrentCamNodeTrees) {
                    const size_t at = size_t(branch) * 3;
                    if (tree->mySubNetListId != subNetListId || tree->myNodeId != n ||
                        tree->myBranches.size() < at + 3 || !isCapacitorKind(tree->myBranches[at + 1]))
                        continue;
                    relationship = tree->myBranches[at];
                    capacitor = tree->myBranches[at + 2];
                    break;
                }
            if (capacitor.empty())
                continue;
            // Capacitor names are compared together with the sub-net list id, since another list
            // in the CAB may use the same name.
            const vtComponent* chipCap = findChip([&](const vtComponent& chip) {
                return chip.mySubNetListId == subNetListId && chip.myAssociatedInstanceId == capacitor;
            });
            if (!chipCap || chipCap->myNodes.size() < 2)
                continue;
            // The relationship tells which plate the switch sits on. With chip capacitor nodes p,
            // q, "topNode" selects p and "bottomNode" q; anything else skips the switch.
            std::string plate;
            if (relationship == "topNode")
                plate = chipCap->myNodes[0];
            else if (relationship == "bottomNode")
                plate = chipCap->myNodes[1];
            else
                continue;
            // The target is the first "lsb" or "usb" switch whose first node is that plate, for
            // example q.
            if (vtComponent* target = findChip([&](const vtComponent& chip) {
                    return (chip.myType == "lsb" || chip.myType == "usb") && !chip.myNodes.empty() &&
                           chip.myNodes[0] == plate;
                }))
                AssociateComponents(c.get(), target, false);
        }
    }
}
