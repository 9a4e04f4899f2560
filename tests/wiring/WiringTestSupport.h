/*
 * Fixtures that give each wiring test a sheet with CAMs and contacts at fixed coordinates. Sheet
 * installs its view as the sheet host in SetUp, owns what its helpers create, and in TearDown
 * empties the node and mesh singletons, which would otherwise carry state into the next test. The
 * obstacle list is a snapshot, so a test that adds CAMs or wires calls rebuildObstacles again
 * before relying on it. ThreeCamSheet starts from such a snapshot, with no wires yet.
 */
#pragma once
// A sheet with a drawing utility, a view stand-in and helpers to place CAMs and contacts.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <memory>

#include "RecordingSheetHost.h"
#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "foundation/EditableText.h"
#include "foundation/GrafUtil.h"
#include "foundation/Singleton.h"
#include "wiring/CompoundWire.h"
#include "wiring/WireMeshManager.h"
#include "wiring/WireNode.h"

namespace wiringtest {

// A placed CAM with a fixed body.
class TestCam : public CAMg
{
public:
    TestCam(const DRect& body, Drawable* chip) : CAMg("cam"), body_(body)
    {
        if (chip)
            SetOwner(chip);
    }
    DRect GetExtentRect() override { return body_; }

private:
    DRect body_;
};

class Sheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        grafUtil = std::make_unique<GrafUtil>(&window, &scroll);
        view.gu = grafUtil.get();
        view.hasWindow = true;
        vemo::setSheetHost(&view);
        chip = std::make_unique<Drawable>();
        chip->SetObjectType(DRAWABLE_CHIP);
    }

    void TearDown() override
    {
        // There is no pop here: the loop ends only because deleting a wire also takes its entry
        // out of wireList.
        while (!view.wireList.empty())
            delete view.wireList.back();
        Singleton<WireNodeManager>::Instance()->DeleteAllNodes();
        Singleton<WireMeshManager>::Instance()->DeleteAllMeshes();
        Singleton<WireMeshManager>::Instance()->ClearCorruptedWires();
        // Contacts go before the CAMs they were given as owners, and the host is unset last, so
        // all of these are destroyed while it is still installed.
        contacts.clear();
        cams.clear();
        vemo::setSheetHost(nullptr);
    }

    TestCam* cam(const DRect& body, Drawable* owner = nullptr)
    {
        // Without an owner the CAM goes on the shared chip. The returned pointer stays valid as
        // the vector grows, because only the unique_ptrs move, and ends in TearDown.
        cams.push_back(std::make_unique<TestCam>(body, owner ? owner : chip.get()));
        return cams.back().get();
    }

    Contact* contact(TestCam* owner, double x, double y, const char* orientation, int type)
    {
        contacts.push_back(std::make_unique<Contact>(grafUtil.get(), x, y, 0.2));
        Contact* c = contacts.back().get();
        c->SetOwnerCAM(owner);
        c->SetOrientation(orientation);
        c->SetContactType(type);
        return c;
    }

    // Every body of the test CAMs as an obstacle, then the wires' corner squares.
    void rebuildObstacles()
    {
        // Starting from an empty list keeps repeated calls from adding the same bodies twice.
        view.obstacleList.clear();
        for (auto& c : cams)
            view.obstacleList.push_back(AvoidanceObject{c->GetExtentRect(), c->GetId()});
        for (CompoundWire* w : view.wireList) {
            const AvoidanceList& s = w->GetSegmentRects();
            view.obstacleList.insert(view.obstacleList.end(), s.begin(), s.end());
        }
    }

    WireMeshManager* meshes() { return Singleton<WireMeshManager>::Instance(); }
    int usedMeshes()
    {
        int n = 0;
        // The count includes entries marked free, so they are skipped: three entries with one free
        // give 2.
        for (int i = 0; i < meshes()->GetMeshCount(); ++i)
            if (!meshes()->GetMeshEntry(i)->free)
                ++n;
        return n;
    }

    FixedGrafWindow window{QSize(2000, 1500)};
    FixedScrollView scroll;
    // Declared after window and scroll, whose addresses it is given, so it is destroyed before
    // them.
    std::unique_ptr<GrafUtil> grafUtil;
    vemo::test::RecordingSheetHost view;
    std::unique_ptr<Drawable> chip;
    std::vector<std::unique_ptr<TestCam>> cams;
    std::vector<std::unique_ptr<Contact>> contacts;
};

// Three CAMs in a row: the output of a drives the inputs of b and c.
class ThreeCamSheet : public Sheet
{
protected:
    void SetUp() override
    {
        // Must come first: cam() needs the chip and contact() needs grafUtil.
        Sheet::SetUp();
        a = cam(DRect(10.0, 40.0, 14.0, 44.0));
        b = cam(DRect(30.0, 40.0, 34.0, 44.0));
        c = cam(DRect(30.0, 60.0, 34.0, 64.0));
        // Each contact sits mid-edge on its body: a spans x 10 to 14 and y 40 to 44, so its right
        // edge is met at (14, 42).
        out = contact(a, 14.0, 42.0, "right", 8);
        in1 = contact(b, 30.0, 42.0, "left", 0);
        in2 = contact(c, 30.0, 62.0, "left", 0);
        rebuildObstacles();
    }
    TestCam *a, *b, *c;
    Contact *out, *in1, *in2;
};

} // namespace wiringtest
