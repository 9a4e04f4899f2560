// The clipboard: the private block's bytes and its checks, the clipboard text's lines, and copy, cut
// and paste through the view.
#include "ViewFixture.h"

#include "app/ClipboardFormat.h"
#include "app/ClipboardManager.h"
#include "app/CommandIds.h"
#include "app/DesignFile.h"
#include "app/EditState.h"
#include "app/SelectionManager.h"
#include "app/ViewState.h"
#include "foundation/core/Compression.h"
#include "foundation/core/TextLines.h"
#include "foundation/core/cStdioFileArray.h"
#include "foundation/id_table.h"
#include "platform/BCMenu.h"
#include "wiring/CompoundWire.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <map>
#include <sstream>
#include <zlib.h>

using viewtest::ViewFixture;

namespace {

// Reads four bytes as a signed number, lowest byte first, whatever the byte order of the machine:
// 05 01 00 00 gives 5 + 256 = 261. The string must hold at + 4 bytes, since the index is not
// checked.
int32_t int32At(const std::string& b, size_t at)
{
    uint32_t u = 0;
    // Without the cast to unsigned char a byte of 0x80 or more could be sign-extended and set all
    // the higher bits of the result.
    for (int i = 0; i < 4; ++i)
        u |= uint32_t(static_cast<unsigned char>(b[at + size_t(i)])) << (8 * i);
    return int32_t(u);
}

// The inverse of int32At: overwrites four bytes in place and leaves the length of the string
// alone, so they must exist already. A value of -5 goes in as FB FF FF FF.
void setInt32(std::string& b, size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = char((uint32_t(v) >> (8 * i)) & 0xFF);
}

// A block built by hand: the header, then deflated and scrambled bytes.
std::string handBlock(const std::string& text)
{
    // compressBound gives the largest size the deflated text can need, so the buffer is big enough
    // for compress() before the real size is known.
    uLongf size = compressBound(uLong(text.size()));
    std::string z(size, '\0');
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                       uLong(text.size())),
              Z_OK);
    // compress() has put the real length into size. The spare bytes must go before the scrambling,
    // or they would be counted in the compressed length of the header.
    z.resize(size);
    // The scrambling starts from counter 0, the same start the first block test uses to
    // unscramble; both sides have to agree on it.
    int counter = 0;
    ScrambleBytes(z.data(), int(z.size()), counter);
    std::string b(8, '\0');
    // The two lengths stay readable in front of the scrambled bytes: the compressed size at offset
    // 0, the text size at offset 4, the data from offset 8 on.
    setInt32(b, 0, int32_t(z.size()));
    setInt32(b, 4, int32_t(text.size()));
    return b + z;
}

// Counts overlapping matches too, since the search goes on one character after each hit: "aa" is
// found twice in "aaa". A word inside a longer one counts as well, so "MODULE:" is also found in
// "ENDMODULE:".
int countOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

// Takes the encoded block apart with zlib directly before it tries DecodeBlock, so an encoder and
// a decoder that share the same mistake do not pass by agreeing with each other.
TEST(ClipboardBlock, HeaderLengthsThenScrambledDeflate)
{
    const std::string text = "VEMO_VERSION: \"2.2.3\" \n_\r\n_MODULE: x\n_\r\n_";
    std::string block;
    ASSERT_TRUE(vemo::clip::EncodeBlock(text, block));
    const int32_t c = int32At(block, 0), u = int32At(block, 4);
    EXPECT_EQ(u, int32_t(text.size()));
    // The compressed length leaves out the 8 header bytes, and nothing may follow the compressed
    // data.
    EXPECT_EQ(size_t(c) + 8, block.size());
    // Unscrambled from counter 0, the bytes are one complete deflate stream of the text.
    std::string z = block.substr(8);
    int counter = 0;
    UnscrambleBytes(z.data(), int(z.size()), counter);
    // The buffer has exactly the text length stated in the header, so uncompress() fails if the
    // stream holds more than that; the comparison with the text then catches a stream that holds
    // less.
    std::string out(size_t(u), '\0');
    uLongf outSize = uLongf(u);
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &outSize,
                         reinterpret_cast<const Bytef*>(z.data()), uLong(z.size())),
              Z_OK);
    EXPECT_EQ(out, text);
    std::string back, error;
    ASSERT_TRUE(vemo::clip::DecodeBlock(block, back, error)) << error;
    EXPECT_EQ(back, text);
    // A block another writer made the same way reads too.
    ASSERT_TRUE(vemo::clip::DecodeBlock(handBlock(text), back, error)) << error;
    EXPECT_EQ(back, text);
}

// Each row damages a good block in one way, so a refusal can be put down to that damage. A refusal
// must return false, give a reason and leave the output text empty.
TEST(ClipboardBlock, LyingOrDamagedBlocksAreRefused)
{
    const std::string text(3000, 'a');
    const std::string good = handBlock(text + "_\r\n_");
    const int32_t c = int32At(good, 0), u = int32At(good, 4);
    struct Case
    {
        const char* name;
        std::string block;
    };
    // Copies the good block and changes only its two lengths, so the compressed bytes stay intact
    // and the header alone is wrong.
    auto withHeader = [&](int32_t cc, int32_t uu) {
        std::string b = good;
        setInt32(b, 0, cc);
        setInt32(b, 4, uu);
        return b;
    };
    std::string garbage = good;
    // Overwrites the data from byte 8 on with a fixed pattern while both lengths stay true, so the
    // refusal has to come from the stream itself. The first byte becomes 8 * 37 = 296, which wraps
    // to 40.
    for (size_t i = 8; i < garbage.size(); ++i)
        garbage[i] = char(i * 37);
    // The truncated row lowers the stated length by the same 4 bytes that it cuts off, so header
    // and size agree and only the end of the stream is missing. The two rows on the stated text
    // miss by a single byte, and kMaxTextLength + 1 is the first length past the limit.
    const Case cases[] = {
        {"shorter than the header", good.substr(0, 6)},
        {"negative compressed length", withHeader(-5, u)},
        {"negative text length", withHeader(c, -1)},
        {"text length beyond any paste", withHeader(c, vemo::clip::kMaxTextLength + 1)},
        {"more compressed bytes than held", withHeader(c + 100, u)},
        {"truncated stream", withHeader(c - 4, u).substr(0, size_t(8 + c - 4))},
        {"stated text too short", withHeader(c, u - 1)},
        {"stated text too long", withHeader(c, u + 1)},
        {"not a stream", garbage},
    };
    for (const Case& k : cases) {
        std::string out, error;
        EXPECT_FALSE(vemo::clip::DecodeBlock(k.block, out, error)) << k.name;
        EXPECT_FALSE(error.empty()) << k.name;
        // Also holds where part of the stream could be inflated before the damage shows: no
        // partial text is handed back.
        EXPECT_TRUE(out.empty()) << k.name;
    }
}

// A piece runs up to the next separator, which is dropped, and text after the last separator is
// dropped too. Two separators in a row therefore give two empty pieces, and a text with no
// separator gives none. Carriage returns and line feeds that are not part of a separator stay in
// their piece.
TEST(ClipboardText, LinesAreCutAtEverySeparator)
{
    struct Case
    {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\n_\r\n_b_\r\n_", {"a\n", "b"}},
        {"a_\r\n_tail without separator", {"a"}},
        {"no separator at all\n", {}},
        {"_\r\n__\r\n_", {"", ""}},
        {"MODULE:\r\n_\r\n_\r\n_\r\n_a\rb\nc\rd_\r\n_\r_\r\n_", {"MODULE:\r\n", "\r\n", "a\rb\nc\rd", "\r"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vemo::clip::SplitLines(c.text), c.lines) << c.text;
    // The paste reads the pieces' lines as the design file's reader cuts a text: a line ends at a line feed
    // or at the end of its piece, with the carriage returns before it; nothing of a line is dropped.
    EXPECT_EQ(vemo::LinesOfPieces(vemo::clip::SplitLines(cases[4].text)),
              (std::vector<std::string>{"MODULE:\n", "\n", "a\rb\n", "c\rd\n", "\n"}));
    // JoinLines puts a separator after the last line as well; without it SplitLines would lose
    // "three" as an unfinished tail. Line feeds inside a line survive the way there and back.
    const std::vector<std::string> lines{"one\n", "two\n\n", "three"};
    EXPECT_EQ(vemo::clip::JoinLines(lines), "one\n_\r\n_two\n\n_\r\n_three_\r\n_");
    EXPECT_EQ(vemo::clip::SplitLines(vemo::clip::JoinLines(lines)), lines);
}

namespace {

// Gives each test a design with one chip and takes over the popup menus: every tracked menu is
// recorded and answered with menuChoice, so no test waits for a user. Tests act through mouse
// events sent to the viewport, through command ids given to the view, or by calling the clipboard
// manager directly.
class ClipboardTest : public ViewFixture
{
protected:
    void SetUp() override
    {
        // The base set-up and start() come first, because the chip, the sound setting and all the
        // helpers work through the view.
        ViewFixture::SetUp();
        start();
        c = freshChip();
        view->GetPreferences().displayPage.enableSound = 0;
        // The clipboard belongs to the application and not to the fixture, so a block left by an
        // earlier test could still be there and would make Paste available.
        QGuiApplication::clipboard()->clear();
        // The hook's return value stands for the item the user picked. The hook that was set
        // before is kept so that TearDown can put it back.
        previousTrack = BCMenu::SetTrackHook([this](BCMenu& menu) {
            // Whether Paste is enabled is read while the menu is being tracked, because the menu
            // may be gone afterwards. The tests use only the number of stored pointers and do not
            // follow them.
            menus.push_back(&menu);
            pasteEnabled.push_back(menu.IsItemEnabled(int(ClipboardManager::kCmdPaste)));
            return menuChoice;
        });
    }
    void TearDown() override
    {
        // The hook captures this fixture object, so it has to be taken out before the object is
        // destroyed.
        BCMenu::SetTrackHook(previousTrack);
        ViewFixture::TearDown();
    }

    // The design's one chip, of the type the fixture CAM is made for.
    chip* freshChip()
    {
        // The chips present are deleted first, so the inserted one is the only one; the result is
        // null if the insertion gave no chip. The member c is not updated here, so a test that
        // calls this again must use the returned pointer.
        Singleton<ChipManager>::Instance()->DeleteAllChips();
        view->InsertChip(0, false);
        view->viewport()->repaint();
        QApplication::processEvents();
        return chips().empty() ? nullptr : chips()[0];
    }

    ClipboardManager& clip() { return *Singleton<ClipboardManager>::Instance(); }
    SelectionManager& selection() { return *Singleton<SelectionManager>::Instance(); }

    // The event is sent and not posted, so the view has handled it on return. As in Qt, button is
    // the one that changed and buttons are those held afterwards: a press names its button in
    // both, a release only in the first, and a move has no changed button.
    void mouse(QEvent::Type type, POINT p, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QWidget* w = view->viewport();
        const QPointF at(p.x, p.y);
        QMouseEvent e(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    void moveTo(POINT p, Qt::MouseButtons held = Qt::NoButton)
    {
        mouse(QEvent::MouseMove, p, Qt::NoButton, held);
    }
    void click(POINT p, Qt::MouseButton b = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonPress, p, b, b);
        mouse(QEvent::MouseButtonRelease, p, b, Qt::NoButton);
    }
    // The pasted group hangs on the mouse: moved there in steps, then dropped by a click.
    void dropAt(POINT p)
    {
        // The last move and the click share the same point, so the click itself adds no shift to
        // the place the group was moved to.
        moveTo(POINT{p.x - 30, p.y - 20});
        moveTo(POINT{p.x - 10, p.y - 5});
        moveTo(p);
        click(p);
    }
    // Runs a command of the view as its menus and keys do.
    bool command(unsigned id)
    {
        const bool done = view->OnCommand(id);
        // Runs what the command has posted before returning. A test that has to look at the state
        // in between calls view->OnCommand itself, as CutThenPasteLandsInPlace does.
        QApplication::processEvents();
        return done;
    }

    // The manager also holds the chips' input/output cells, which have the type DRAWABLE_IOCELLS
    // and are left out here. The list is a snapshot: after a paste, a cut or a new design it must
    // be fetched again, as its pointers may belong to deleted CAMs.
    std::vector<CAMg*> plainCams()
    {
        std::vector<CAMg*> out;
        CAMManager& m = *Singleton<CAMManager>::Instance();
        for (auto it = m.Begin(); it != m.End(); ++it)
            if ((*it)->GetObjectType() == DRAWABLE_CAMG)
                out.push_back(*it);
        return out;
    }

    std::string clipboardText()
    {
        const QMimeData* d = QGuiApplication::clipboard()->mimeData();
        if (!d)
            return std::string();
        // If the private format is not on the clipboard, data() gives an empty array. That is
        // shorter than the header, so the decoding fails and the test with it.
        const QByteArray b = d->data(vemo::clip::kMimeType);
        std::string text, error;
        EXPECT_TRUE(vemo::clip::DecodeBlock(std::string(b.constData(), size_t(b.size())), text, error))
            << error;
        return text;
    }

    // Both overloads give device pixels of the viewport, so a result can go straight into click(),
    // moveTo() or dropAt().
    POINT centreOf(CAMg* cam) { return view->GetGrafUtil()->LogicalToDevice(cam->GetLocation(), true); }
    POINT centreOf(chip* on)
    {
        const RECT r = normalized(on->GetDeviceRect());
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // A point of the sheet away from every object and chip.
    POINT emptySheet()
    {
        // Searches from the lower right corner in steps of 7 pixels, staying 20 pixels off the
        // edges, and takes the first point where neither an object nor a chip is hit. If there is
        // none the test fails and gets the point (0, 0).
        ViewState* mode = view->GetViewState();
        const QSize size = view->ClientSize();
        for (int y = size.height() - 20; y > 20; y -= 7)
            for (int x = size.width() - 20; x > 20; x -= 7)
                if (!mode->HitTest(x, y, false) && !mode->ChipAt(x, y, false))
                    return POINT{x, y};
        ADD_FAILURE() << "no empty sheet point";
        return POINT{};
    }

    chip* c = nullptr;
    std::vector<BCMenu*> menus;
    std::vector<bool> pasteEnabled;
    // The id the hook answers every menu with until a test changes it; the tests set 0 where they
    // only look at the state of the menu.
    int menuChoice = 0;
    BCMenu::TrackHook previousTrack;
};

} // namespace

TEST_F(ClipboardTest, CopyPutsThePrivateBlockAndABitmapButNoText)
{
    CAMg* left = placeCam(c, "Left", 25, 130);
    CAMg* right = placeCam(c, "Right", 200, 130);
    view->viewport()->repaint();
    ASSERT_NO_THROW(Singleton<WireMeshManager>::Instance()->ConnectContacts(left->FindContactByName("out1"),
                                                                            right->FindContactByName("in1")));
    ASSERT_EQ(view->Model().wireList.size(), 1u);
    // The wire is passed between the two CAMs, yet the mesh has to come last in the text, so the
    // order of the records does not simply follow this list.
    ASSERT_TRUE(clip().CopyObjects({left, view->Model().wireList[0], right}));
    EXPECT_EQ(statusText(), "Copy successful.");
    const QMimeData* d = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(d, nullptr);
    // The format name is spelled out here instead of taken from kMimeType, so a change of the
    // constant, which would cut the exchange with blocks already written, makes the test fail.
    EXPECT_TRUE(d->hasFormat("application/x-quorlexdesigner2-data"));
    EXPECT_TRUE(d->hasImage());
    EXPECT_FALSE(d->hasText());
    EXPECT_TRUE(clip().CanPaste());

    const QByteArray raw = d->data(vemo::clip::kMimeType);
    const std::string block(raw.constData(), size_t(raw.size()));
    const std::string text = clipboardText();
    EXPECT_EQ(int32At(block, 0) + 8, int32_t(block.size()));
    EXPECT_EQ(int32At(block, 4), int32_t(text.size()));
    const std::vector<std::string> lines = vemo::clip::SplitLines(text);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "VEMO_VERSION: \"2.2.3\" \n");
    EXPECT_EQ(vemo::clip::JoinLines(lines), text) << "every line is followed by the separator";
    // Both CAMs, in order, then the mesh with its wire.
    const size_t first = text.find("Left"), second = text.find("Right"),
                 mesh = text.find("START_KP40_WIRE_MESH:");
    // The searches have to succeed before the positions are compared: npos is the largest size_t,
    // so a missing mesh would pass as standing after the second CAM.
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    ASSERT_NE(mesh, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_LT(second, mesh);
    EXPECT_EQ(countOf(text, "START_KP40_WIRE_MESH:"), 1);
}

TEST_F(ClipboardTest, TwoWiresOfOneMeshCopyTheMeshOnce)
{
    CAMg* left = placeCam(c, "Left", 25, 130);
    CAMg* right = placeCam(c, "Right", 200, 130);
    CAMg* low = placeCam(c, "Low", 200, 220);
    view->viewport()->repaint();
    WireMeshManager& mm = *Singleton<WireMeshManager>::Instance();
    ASSERT_NO_THROW(mm.ConnectContacts(left->FindContactByName("out1"), right->FindContactByName("in1")));
    // The second connection starts at an output that already has a wire, so a node joins them: one
    // wire from the output to the node and one from the node to each input, three in all.
    ASSERT_NO_THROW(mm.ConnectContacts(left->FindContactByName("out1"), low->FindContactByName("in1")));
    auto& wires = view->Model().wireList;
    ASSERT_EQ(wires.size(), 3u);
    std::vector<std::string> lines;
    // Two of the three wires are given, both of the same mesh. Writing a mesh for each wire would
    // give two mesh records, and writing only the given wires would give two wire records instead
    // of three.
    ClipboardManager::BuildSelectionLines({wires[0], wires[2]}, lines);
    std::string text;
    for (const std::string& l : lines)
        text += l;
    EXPECT_EQ(countOf(text, "START_KP40_WIRE_MESH:"), 1);
    EXPECT_EQ(countOf(text, "START_KP40_COMPOUND_WIRES:"), 3) << "the whole mesh, every wire";
    // This rules out end lines too, since "ENDMODULE:" contains the searched word.
    EXPECT_EQ(countOf(text, "MODULE:"), 0) << "only selected CAMs are copied";
}

TEST_F(ClipboardTest, CopyThenNewDesignThenPasteFollowsTheMouseUntilTheClick)
{
    CAMg* left = placeCam(c, "Left", 25, 130);
    CAMg* right = placeCam(c, "Right", 200, 130);
    view->viewport()->repaint();
    ASSERT_NO_THROW(Singleton<WireMeshManager>::Instance()->ConnectContacts(left->FindContactByName("out1"),
                                                                            right->FindContactByName("in1")));
    // The places are noted now because the new design deletes both CAMs; left and right must not
    // be used after that.
    const POINT leftWas = centreOf(left), rightWas = centreOf(right);
    selection().AddToSelection(left);
    selection().AddToSelection(right);
    selection().AddToSelection(view->Model().wireList[0]);
    ASSERT_TRUE(command(ClipboardManager::kCmdCopy));
    EXPECT_EQ(statusText(), "Copy successful.");

    // The new design empties the sheet, so whatever the paste brings can only come from the
    // clipboard and not from objects that are still in memory.
    ASSERT_TRUE(frame->FileNew(frame->GetDocument()));
    QApplication::processEvents();
    EXPECT_TRUE(plainCams().empty());
    EXPECT_TRUE(view->Model().wireList.empty());
    chip* fresh = freshChip();
    ASSERT_EQ(chips().size(), 1u);

    ASSERT_TRUE(command(ClipboardManager::kCmdPaste)) << statusText();
    EXPECT_EQ(statusText(), "Paste successful - you may now place the pasted items.");
    EXPECT_TRUE(clip().IsPasting());
    auto* edit = dynamic_cast<EditState*>(view->GetViewState());
    ASSERT_NE(edit, nullptr);
    std::vector<CAMg*> cams = plainCams();
    ASSERT_EQ(cams.size(), 2u);
    ASSERT_NE(edit->GetLeftPressed(), nullptr) << "the pasted group hangs on the mouse";
    for (CAMg* cam : cams) {
        EXPECT_EQ(cam->GetOwner(), nullptr) << "built off the sheet";
        // That far left of the viewport the pasted CAMs cannot lie over the chip before a mouse
        // move brings them in.
        EXPECT_LT(centreOf(cam).x, -5000);
    }

    // Copied objects land under the mouse: the grabbed CAM where the click is.
    const POINT drop = leftWas;
    dropAt(drop);
    EXPECT_EQ(statusText(), "Paste successful.");
    EXPECT_FALSE(clip().IsPasting());
    EXPECT_EQ(edit->GetLeftPressed(), nullptr);
    cams = plainCams();
    ASSERT_EQ(cams.size(), 2u);
    for (CAMg* cam : cams)
        EXPECT_EQ(cam->GetOwner(), fresh) << cam->GetInstanceName();
    // The order in the manager is not relied on: the CAM named Left is the one held at the mouse,
    // and the other one is checked by its distance from it.
    CAMg* grabbed = cams[0]->GetInstanceName() == "Left" ? cams[0] : cams[1];
    CAMg* other = grabbed == cams[0] ? cams[1] : cams[0];
    // One pixel of tolerance takes up the rounding between sheet coordinates and device pixels.
    EXPECT_NEAR(centreOf(grabbed).x, drop.x, 1);
    EXPECT_NEAR(centreOf(grabbed).y, drop.y, 1);
    EXPECT_NEAR(centreOf(other).x - centreOf(grabbed).x, rightWas.x - leftWas.x, 1)
        << "the group keeps its shape";
    ASSERT_EQ(view->Model().wireList.size(), 1u);
    CompoundWire* w = view->Model().wireList[0];
    // The links must be made anew among the pasted objects: the wire's ends lie on two different
    // CAMs, and both contacts carry the id of this wire as their wire node.
    Contact* a = w->GetSideContact(0);
    Contact* b = w->GetSideContact(1);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->GetOwnerCAM() && b->GetOwnerCAM() && a->GetOwnerCAM() != b->GetOwnerCAM());
    EXPECT_EQ(a->GetWireNode(), w->GetId());
    EXPECT_EQ(b->GetWireNode(), w->GetId());
    EXPECT_TRUE(Singleton<WireMeshManager>::Instance()->IsValidMesh(w->GetMeshId()));
    EXPECT_EQ(w->GetOwner(), fresh);
    EXPECT_TRUE(frame->GetDocument().IsModified());
}

TEST_F(ClipboardTest, CutThenPasteLandsInPlace)
{
    CAMg* left = placeCam(c, "Left", 60, 130);
    view->viewport()->repaint();
    const POINT was = centreOf(left);
    // The obstacle list is built while Left still lies on the chip, and the paste later has to
    // land on that very place.
    view->GetViewState()->BuildObstacleList();
    selection().AddToSelection(left);
    ASSERT_TRUE(command(ClipboardManager::kCmdCut));
    EXPECT_TRUE(plainCams().empty()) << "a cut deletes what it copied";
    EXPECT_TRUE(selection().IsEmpty());
    view->viewport()->repaint();
    // Called without command(), whose event pass would already have carried out the drop, so that
    // the pending paste can be seen first.
    ASSERT_TRUE(view->OnCommand(ClipboardManager::kCmdPaste)) << statusText();
    EXPECT_TRUE(clip().IsPasting()) << "dropped by the posted mouse events";
    QApplication::processEvents();
    EXPECT_FALSE(clip().IsPasting());
    EXPECT_EQ(statusText(), "Paste successful.");
    const std::vector<CAMg*> cams = plainCams();
    ASSERT_EQ(cams.size(), 1u) << statusText();
    const POINT now = centreOf(cams[0]);
    // The test makes no mouse move of its own, so the place must come from the cut and not from a
    // drop point.
    EXPECT_NEAR(now.x, was.x, 1);
    EXPECT_NEAR(now.y, was.y, 1);
    EXPECT_EQ(cams[0]->GetOwner(), c);
    EXPECT_EQ(cams[0]->GetInstanceName(), "Left");
}

// A paste that would give the design more objects than it may hold is refused with a message naming
// the limit, and the design keeps what it held; once there is room, the same paste goes in. The rows
// leave no id for the pasted CAM, or room for it but not for the ids its contacts are given.
TEST_F(ClipboardTest, APastePastTheObjectLimitIsRefusedAndTheDesignKept)
{
    CAMg* left = placeCam(c, "Left", 60, 130);
    view->viewport()->repaint();
    selection().AddToSelection(left);
    ASSERT_TRUE(command(ClipboardManager::kCmdCopy));
    ASSERT_TRUE(command(kCmdEditModeReset));
    id_table& ids = *id_table::Global();
    for (const int room : {0, 2}) {
        SCOPED_TRACE(room);
        std::vector<std::unique_ptr<Drawable>> others;
        // Each plain Drawable takes an id for as long as it lives, so the loop fills the table
        // until exactly room ids are free. The vector owns these objects and gives the ids back
        // when it is cleared.
        while (ids.GetLiveObjectCount() < id_table::kMaxObjects - room)
            others.push_back(std::make_unique<Drawable>());
        const int live = ids.GetLiveObjectCount();
        // The command counts as handled even though the paste is refused; the refusal shows only
        // in the status text and in IsPasting().
        ASSERT_TRUE(command(ClipboardManager::kCmdPaste));
        EXPECT_FALSE(clip().IsPasting());
        EXPECT_EQ(statusText(), "Paste Error - the design would hold more than the 64999 objects a design may "
                                "hold; nothing was pasted.");
        EXPECT_EQ(plainCams(), std::vector<CAMg*>{left});
        EXPECT_EQ(ids.GetLiveObjectCount(), live) << "nothing of the paste is left";
        // The filling objects have to be gone before the table is trimmed and the paste is
        // repeated, or the design would still stand at its limit.
        others.clear();
        Drawable::TrimIdTable();
        ASSERT_TRUE(command(ClipboardManager::kCmdPaste)) << statusText();
        dropAt(POINT{centreOf(left).x + 60, centreOf(left).y + 60});
        EXPECT_FALSE(clip().IsPasting());
        ASSERT_EQ(plainCams().size(), 2u) << statusText();
        // Deletes the copy, whichever place it has in the list, so the next round starts with Left
        // alone. The block on the clipboard is still there and is used again.
        Singleton<CAMManager>::Instance()->DeleteCAM(plainCams()[plainCams()[0] == left ? 1 : 0]);
        ASSERT_TRUE(command(kCmdEditModeReset));
    }
}

// Esc, or a switch to another mode, while the pasted objects hang on the mouse deletes them; a paste
// that was dropped stays.
TEST_F(ClipboardTest, LeavingThePlacementDeletesThePastedObjects)
{
    CAMg* left = placeCam(c, "Left", 60, 130);
    view->viewport()->repaint();
    selection().AddToSelection(left);
    ASSERT_TRUE(command(ClipboardManager::kCmdCopy));
    // Taken after the copy and before the first paste. Leaving the placement must bring the count
    // back to this value, so the contacts and other parts made along with the pasted CAM have to
    // go too.
    const int live = id_table::Global()->GetLiveObjectCount();
    for (unsigned leave : {kCmdEditModeReset, kCmdWireMode}) {
        SCOPED_TRACE(leave);
        ASSERT_TRUE(command(ClipboardManager::kCmdPaste)) << statusText();
        ASSERT_TRUE(clip().IsPasting());
        ASSERT_EQ(plainCams().size(), 2u);
        const POINT p = centreOf(c);
        // Two moves start the drag and bring the group over the middle of the chip, so the mode is
        // left while the objects hang over a place where they could be dropped.
        moveTo(POINT{p.x - 20, p.y - 10});
        moveTo(p);
        EXPECT_TRUE(selection().IsDragging());
        ASSERT_TRUE(command(leave));
        EXPECT_FALSE(clip().IsPasting());
        ASSERT_EQ(plainCams().size(), 1u);
        EXPECT_EQ(plainCams()[0], left);
        EXPECT_EQ(id_table::Global()->GetLiveObjectCount(), live) << "nothing of the paste is left";
        ASSERT_TRUE(command(kCmdEditModeReset));
    }
    // The counterpart: after the drop the same reset command must leave the copy where it is,
    // owned by the chip.
    ASSERT_TRUE(command(ClipboardManager::kCmdPaste));
    dropAt(POINT{centreOf(left).x + 60, centreOf(left).y + 60});
    EXPECT_FALSE(clip().IsPasting());
    ASSERT_TRUE(command(kCmdEditModeReset));
    ASSERT_EQ(plainCams().size(), 2u);
    for (CAMg* cam : plainCams())
        EXPECT_EQ(cam->GetOwner(), c);
}

TEST_F(ClipboardTest, RefusedBlockLeavesTheDesignUnchanged)
{
    CAMg* left = placeCam(c, "Left", 60, 130);
    view->viewport()->repaint();
    ASSERT_TRUE(clip().CopyObjects({left}));
    const QByteArray raw = QGuiApplication::clipboard()->mimeData()->data(vemo::clip::kMimeType);
    const std::string good(raw.constData(), size_t(raw.size()));
    const int32_t cLen = int32At(good, 0), uLen = int32At(good, 4);
    // The first block states 7 characters more than its stream holds. The second loses its last 20
    // bytes and has its stated length lowered to match, so only the stream shows the loss. The
    // third states 2147483647 characters, the largest value the field can hold.
    std::string lying = good, truncated = good.substr(0, good.size() - 20), huge = good;
    setInt32(lying, 4, uLen + 7);
    setInt32(truncated, 0, cLen - 20);
    setInt32(huge, 4, 0x7FFFFFFF);
    for (const std::string& block : {lying, truncated, huge}) {
        // The clipboard takes ownership of the object, so each round needs a new one and none is
        // deleted here.
        auto* data = new QMimeData;
        data->setData(vemo::clip::kMimeType, QByteArray(block.data(), int(block.size())));
        QGuiApplication::clipboard()->setMimeData(data);
        const size_t cams = plainCams().size(), wires = view->Model().wireList.size(),
                     chipCount = chips().size();
        // Cleared in every round, so that a message found below was caused by this block and not
        // by the one before.
        messages.clear();
        // Called directly because Paste() reports the refusal in its result, which the command
        // does not pass on.
        EXPECT_FALSE(clip().Paste(POINT{200, 200}));
        EXPECT_EQ(statusText(), "Paste error - no valid objects on clipboard.");
        EXPECT_EQ(plainCams().size(), cams);
        EXPECT_EQ(view->Model().wireList.size(), wires);
        EXPECT_EQ(chips().size(), chipCount);
        EXPECT_FALSE(messages.empty()) << "the reason is told";
    }
}

TEST_F(ClipboardTest, VersionOfTheTextIsChecked)
{
    // A copy writes 2.2.3. The older 2.0.15 gets the same message as a word that is no version at
    // all, while 2.2.4, one step newer, gets a message that names both the version needed and the
    // one running.
    struct Case
    {
        std::string version, message;
    } cases[] = {
        {"2.0.15", "Clipboard data is corrupted and / or not compatible with the current version of "
                   "QuorlexDesigner."},
        {"two", "Clipboard data is corrupted and / or not compatible with the current version of "
                "QuorlexDesigner."},
        {"2.2.4",
         "Clipboard data must be used with QuorlexDesigner2 version 2.2.4 or later.  You are currently "
         "running version " +
             view->Model().GetProgramVersion() + "."},
    };
    for (const Case& k : cases) {
        std::vector<Drawable*> objects;
        // ParseObjects returns its message as a string, and an empty one stands for success. On a
        // refusal the list of objects must stay empty.
        EXPECT_EQ(clip().ParseObjects({"VEMO_VERSION: \"" + k.version + "\" \n"}, objects), k.message)
            << k.version;
        EXPECT_TRUE(objects.empty());
    }
    std::vector<Drawable*> objects;
    EXPECT_EQ(clip().ParseObjects({"no version here\n"}, objects),
              "Clipboard contains no valid paste objects.");
    // A text without a separator splits into no lines at all, so it ends with the same message as
    // lines that have no version.
    EXPECT_FALSE(clip().PasteText("text without any separator", POINT{10, 10}));
    EXPECT_EQ(statusText(), "Clipboard contains no valid paste objects.");
}

TEST_F(ClipboardTest, CamsAloneCannotBePastedIntoAnEmptyWorkspace)
{
    CAMg* left = placeCam(c, "Left", 60, 130);
    view->viewport()->repaint();
    std::vector<std::string> lines;
    // The lines are plain text and do not depend on the CAM once built, so they can still be
    // pasted after it has been deleted.
    ClipboardManager::BuildSelectionLines({left}, lines);
    // All CAMs, the cells of the chip among them, are deleted before the chips that own them. Both
    // left and c are dangling from here on.
    Singleton<CAMManager>::Instance()->DeleteAllCAMs();
    Singleton<ChipManager>::Instance()->DeleteAllChips();
    view->viewport()->repaint();
    EXPECT_FALSE(clip().PasteLines(lines, POINT{300, 300}));
    EXPECT_EQ(statusText(), "Unable to paste into empty workspace, please add a chip first.");
    EXPECT_TRUE(plainCams().empty());
    EXPECT_FALSE(clip().IsPasting());
}

TEST_F(ClipboardTest, PastedChipGetsAUniqueNameAndFreeIds)
{
    view->viewport()->repaint();
    // Noted before the paste because the expected ids follow from them: if the original holds 1
    // the copy must get 2, otherwise 1 is free and must be taken.
    const int id1 = c->GetId1(), id2 = c->GetId2();
    // The chip as the selection holds it: its cells, then the chip.
    std::vector<Drawable*> selected;
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (auto it = cams.Begin(); it != cams.End(); ++it)
        if ((*it)->GetObjectType() == DRAWABLE_IOCELLS && (*it)->GetOwner() == c)
            selected.push_back(*it);
    const size_t cells = selected.size();
    ASSERT_GT(cells, 0u);
    // The chip goes in after its cells, the order described above, and the paste has to give each
    // cell back to the new chip all the same.
    selected.push_back(c);
    std::vector<std::string> lines;
    ClipboardManager::BuildSelectionLines(selected, lines);
    // Into the free area right of the chip.
    const RECT r = normalized(c->GetDeviceRect());
    // Half a chip's width plus 150 pixels right of its edge. For a chip from 100 to 300 that is
    // 300 + 100 + 150 = 550, so the copy covers 450 to 650 and stays 150 clear of the original.
    const POINT p{r.right + (r.right - r.left) / 2 + 150, (r.top + r.bottom) / 2};
    ASSERT_TRUE(clip().PasteLines(lines, p)) << statusText();
    QApplication::processEvents();
    EXPECT_EQ(statusText(), "Paste successful.");
    ASSERT_EQ(chips().size(), 2u);
    chip* pasted = chips()[0] == c ? chips()[1] : chips()[0];
    EXPECT_NE(pasted->GetChipName(), c->GetChipName());
    EXPECT_EQ(pasted->GetId1(), id1 == 1 ? 2 : 1) << "the lowest unused ID1";
    EXPECT_EQ(pasted->GetId2(), id2 == 1 ? 2 : 1) << "the lowest unused ID2";
    EXPECT_EQ(pasted->GetLoadOrder(), c->GetLoadOrder() + 1);
    size_t pastedCells = 0, originalCells = 0;
    for (auto it = cams.Begin(); it != cams.End(); ++it)
        if ((*it)->GetObjectType() == DRAWABLE_IOCELLS) {
            // Each comparison adds 1 or 0. A cell that the paste left without an owner is in
            // neither count and shows up as a shortfall for the pasted chip.
            pastedCells += (*it)->GetOwner() == pasted;
            originalCells += (*it)->GetOwner() == c;
        }
    EXPECT_EQ(pastedCells, cells) << "the cells come with their chip";
    EXPECT_EQ(originalCells, cells);
    const RECT q = normalized(pasted->GetDeviceRect());
    // The point given to PasteLines is where the centre of the chip ends up, not its corner.
    EXPECT_NEAR((q.left + q.right) / 2, p.x, 1);
    EXPECT_NEAR((q.top + q.bottom) / 2, p.y, 1);
}

TEST_F(ClipboardTest, CamThatFailsToReadEndsTheParseWithPasteErr)
{
    CAMg* left = placeCam(c, "Left", 25, 130);
    CAMg* right = placeCam(c, "Right", 200, 130);
    std::vector<std::string> lines;
    ClipboardManager::BuildSelectionLines({left, right}, lines);
    // The second record's definition is damaged.
    size_t last = lines.size();
    // Every match overwrites the one before, so the last SIMSTEP: line of the text remains, the
    // one in the second record. The value lines.size() stands for not found.
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("SIMSTEP:", 0) == 0)
            last = i;
    ASSERT_LT(last, lines.size());
    lines[last] = "SIMSTEP: x\n";
    const int live = id_table::Global()->GetLiveObjectCount();
    std::vector<Drawable*> objects;
    // The first record is sound and is read before the second one fails, so the parse has a
    // finished CAM to take back.
    const std::string error = clip().ParseObjects(lines, objects);
    EXPECT_EQ(error.rfind("Paste Error - ", 0), 0u) << error;
    EXPECT_NE(error.find("(see \"paste.err\" for furter details)"), std::string::npos) << error;
    size_t second = 0;
    for (size_t i = 0; i < last; ++i)
        if (lines[i].rfind("MODULE:", 0) == 0)
            second = i;
    EXPECT_NE(error.find("the CAM record that starts at line " + std::to_string(second + 1) + ": "), std::string::npos)
        << error;
    EXPECT_TRUE(objects.empty());
    EXPECT_EQ(id_table::Global()->GetLiveObjectCount(), live) << "the CAM read before it is deleted too";
    EXPECT_TRUE(QFile::exists(QString::fromStdString(root + "program/Log/paste.err")));
}

TEST_F(ClipboardTest, WiresWithoutTheirEndsAreNotPasted)
{
    CAMg* left = placeCam(c, "Left", 25, 130);
    CAMg* right = placeCam(c, "Right", 200, 130);
    view->viewport()->repaint();
    ASSERT_NO_THROW(Singleton<WireMeshManager>::Instance()->ConnectContacts(left->FindContactByName("out1"),
                                                                            right->FindContactByName("in1")));
    std::vector<std::string> lines;
    // Only the wire is given, so the text holds a mesh but neither of the CAMs its ends belong to.
    ClipboardManager::BuildSelectionLines({view->Model().wireList[0]}, lines);
    const RECT r = normalized(c->GetDeviceRect());
    EXPECT_FALSE(clip().PasteLines(lines, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
    EXPECT_EQ(statusText(), "Paste Error - Unable to paste wires.");
    EXPECT_EQ(view->Model().wireList.size(), 1u) << "only the original wire";
    // The original contact must still point at its own wire. A pasted wire that attached itself to
    // the CAMs already in the design would have changed this.
    EXPECT_EQ(left->FindContactByName("out1")->GetWireNode(), view->Model().wireList[0]->GetId());
}

// The CAM's own menu copies and cuts the selection through the view's commands; the selection's menus
// offer Paste only while the clipboard holds design data.
TEST_F(ClipboardTest, CamMenuCopiesAndCutsTheSelectedCam)
{
    CAMg* left = placeCam(c, "Left", 60, 130);
    CAMg* right = placeCam(c, "Right", 200, 130);
    view->viewport()->repaint();
    const POINT l = centreOf(left), r = centreOf(right);
    // Empties the records first, so the checks count only the menus of this click, and then lets
    // events posted by the chosen command run.
    auto rightClick = [&](POINT p) {
        menus.clear();
        pasteEnabled.clear();
        click(p, Qt::RightButton);
        QApplication::processEvents();
    };
    // Nothing on the clipboard: the general menu greys Paste.
    const POINT empty = emptySheet();
    menuChoice = 0;
    rightClick(empty);
    ASSERT_EQ(pasteEnabled.size(), 1u);
    EXPECT_FALSE(pasteEnabled[0]);

    // The left click selects the CAM, and the right click then opens the menu on that selection.
    // The menu's answer has to be set before the right click, since the hook gives it at once.
    click(l);
    ASSERT_TRUE(selection().IsSelected(left));
    menuChoice = int(ClipboardManager::kCmdCopy);
    rightClick(l);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(statusText(), "Copy successful.");
    std::string text = clipboardText();
    // The quotes belong to the search: a design's text can also hold the bare word inside a key
    // such as vLeftCoordinate.
    EXPECT_NE(text.find("\"Left\""), std::string::npos);
    EXPECT_EQ(text.find("\"Right\""), std::string::npos) << "only the selected CAM";
    EXPECT_EQ(plainCams().size(), 2u);

    menuChoice = 0;
    rightClick(empty);
    ASSERT_EQ(pasteEnabled.size(), 1u);
    EXPECT_TRUE(pasteEnabled[0]) << "design data on the clipboard";

    click(r);
    ASSERT_TRUE(selection().IsSelected(right));
    menuChoice = int(ClipboardManager::kCmdCut);
    rightClick(r);
    text = clipboardText();
    EXPECT_NE(text.find("\"Right\""), std::string::npos);
    EXPECT_EQ(text.find("\"Left\""), std::string::npos);
    ASSERT_EQ(plainCams().size(), 1u);
    EXPECT_EQ(plainCams()[0], left);

    // The Edit menu's commands on a selection of both kinds.
    click(l);
    // The copy is read back before the cut, because the cut puts a block of its own on the
    // clipboard.
    ASSERT_TRUE(command(ClipboardManager::kCmdCopy));
    EXPECT_NE(clipboardText().find("\"Left\""), std::string::npos);
    ASSERT_TRUE(command(ClipboardManager::kCmdCut));
    EXPECT_TRUE(plainCams().empty());
}

// "Copy Here" of the right-drag menu pastes a copy where the drag put the selection.
TEST_F(ClipboardTest, CopyHerePutsACopyAtTheDragsEnd)
{
    CAMg* left = placeCam(c, "Left", 60, 130);
    view->viewport()->repaint();
    const POINT from = centreOf(left), to{from.x + 140, from.y + 4};
    click(from);
    // Set before the drag, because the menu has been opened and answered by the time the release
    // event returns.
    menuChoice = 33150;
    mouse(QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton);
    // The right button has to be reported as held in every move up to the release, or the moves
    // would not belong to a right-button drag.
    moveTo(POINT{from.x + 40, from.y + 1}, Qt::RightButton);
    moveTo(POINT{from.x + 90, from.y + 2}, Qt::RightButton);
    moveTo(to, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::RightButton, Qt::NoButton);
    ASSERT_EQ(menus.size(), 1u);
    QApplication::processEvents();
    EXPECT_FALSE(clip().IsPasting()) << statusText();
    const std::vector<CAMg*> cams = plainCams();
    ASSERT_EQ(cams.size(), 2u) << statusText();
    CAMg* copy = cams[0] == left ? cams[1] : cams[0];
    EXPECT_EQ(centreOf(left).x, from.x) << "the original stays";
    EXPECT_EQ(centreOf(left).y, from.y);
    EXPECT_NEAR(centreOf(copy).x, to.x, 1);
    EXPECT_NEAR(centreOf(copy).y, to.y, 1);
    EXPECT_EQ(copy->GetOwner(), c);
    EXPECT_NE(copy->GetInstanceName(), left->GetInstanceName());
    // SetUp has cleared the clipboard, so a private block found here could only have been put
    // there by this copy.
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData() == nullptr ||
                !QGuiApplication::clipboard()->mimeData()->hasFormat(vemo::clip::kMimeType))
        << "the clipboard is not used";
}

// One output feeding two inputs through a node: dropping the pasted group dissolves the node while the
// wire ends start their drags, which deletes a wire of the list being walked.
TEST_F(ClipboardTest, PastedGroupWithANodeDropsWhole)
{
    CAMg* left = placeCam(c, "Left", 25, 130);
    CAMg* right = placeCam(c, "Right", 200, 130);
    CAMg* low = placeCam(c, "Low", 200, 220);
    view->viewport()->repaint();
    WireMeshManager& mm = *Singleton<WireMeshManager>::Instance();
    ASSERT_NO_THROW(mm.ConnectContacts(left->FindContactByName("out1"), right->FindContactByName("in1")));
    ASSERT_NO_THROW(mm.ConnectContacts(left->FindContactByName("out1"), low->FindContactByName("in1")));
    ASSERT_EQ(view->Model().wireList.size(), 3u);
    const POINT leftWas = centreOf(left);
    for (Drawable* d : std::vector<Drawable*>{left, right, low})
        selection().AddToSelection(d);
    // All three wires are selected along with the three CAMs, so the group contains the node whole
    // and no wire has an end outside it.
    for (CompoundWire* w : view->Model().wireList)
        selection().AddToSelection(w);
    ASSERT_TRUE(command(ClipboardManager::kCmdCopy));
    selection().ClearSelection();

    ASSERT_TRUE(frame->FileNew(frame->GetDocument()));
    QApplication::processEvents();
    chip* fresh = freshChip();
    ASSERT_NE(fresh, nullptr);
    ASSERT_TRUE(command(ClipboardManager::kCmdPaste)) << statusText();
    ASSERT_TRUE(clip().IsPasting());
    dropAt(leftWas);
    EXPECT_EQ(statusText(), "Paste successful.");
    const std::vector<CAMg*> cams = plainCams();
    ASSERT_EQ(cams.size(), 3u);
    for (CAMg* cam : cams)
        EXPECT_EQ(cam->GetOwner(), fresh) << cam->GetInstanceName();
    // The two inputs still hang on the one output.
    const auto& wires = view->Model().wireList;
    // The number of wires is not checked, since dissolving the node can change it. What must hold
    // is that every wire has the same mesh and an object at both ends. The list must not be empty,
    // because its first wire gives the mesh id.
    ASSERT_FALSE(wires.empty());
    const int mesh = wires[0]->GetMeshId();
    for (CompoundWire* w : wires) {
        EXPECT_EQ(w->GetMeshId(), mesh);
        EXPECT_TRUE(w->GetSideObject(0) && w->GetSideObject(1));
    }
    int inputsReached = 0;
    // Skips the CAM with the feeding output. For the other two a wire node of 0 at the input
    // counts as not connected.
    for (CAMg* cam : cams)
        if (cam->GetInstanceName() != "Left" && cam->FindContactByName("in1")->GetWireNode() != 0)
            ++inputsReached;
    EXPECT_EQ(inputsReached, 2);
}

// A clipboard text with a NOTES block put inside a CAM record: wherever it stands, the parse either
// gives every CAM of the text or ends with the paste error; it never drops a record silently.
TEST_F(ClipboardTest, DamagedRecordNeverDropsACamSilently)
{
    CAMg* left = placeCam(c, "Left", 25, 130);
    CAMg* right = placeCam(c, "Right", 200, 130);
    std::vector<std::string> lines;
    ClipboardManager::BuildSelectionLines({left, right}, lines);
    size_t module = 0, end = 0;
    // Finds the bounds of the first record only, as the loop stops at its end line. Index 0 can
    // stand for not found because the version line comes first in the text.
    for (size_t i = 0; i < lines.size() && !end; ++i) {
        if (!module && lines[i].rfind("MODULE:", 0) == 0)
            module = i;
        if (module && lines[i].rfind("ENDMODULE:", 0) == 0)
            end = i;
    }
    ASSERT_LT(module, end);
    // The block as lines of their own, and as one piece holding all its lines (a text whose lines end
    // without the clipboard's separator).
    const std::vector<std::vector<std::string>> blocks = {
        {"NOTES:\n", "NOTETEXT: \"Inserted\"\n", "a note inside the record\n", "ENDNOTETEXT:\n",
         "ENDNOTES:\n"},
        {"NOTES:\nNOTETEXT: \"Inserted\"\na note inside the record\nENDNOTETEXT:\nENDNOTES:\n"}};
    std::vector<std::string> silent;
    for (size_t place = 0; place < 2 * (end + 3 - module); ++place) {
        const std::vector<std::string>& notes = blocks[place % 2];
        const size_t at = module + place / 2;
        std::vector<std::string> damaged = lines;
        damaged.insert(damaged.begin() + long(at), notes.begin(), notes.end());
        std::vector<Drawable*> objects;
        const std::string error = clip().ParseObjects(damaged, objects);
        size_t cams = 0;
        for (Drawable* d : objects)
            cams += d->GetObjectType() == DRAWABLE_CAMG ? 1 : 0;
        // Only a success with a number of CAMs other than two is a failure here. The places are
        // collected with their distance from the record's start, so the check after the loop can
        // report how many there were.
        if (error.empty() && cams != 2)
            silent.push_back(std::to_string(at - module) + ": " + lines[at] + " -> " + std::to_string(cams));
        EXPECT_TRUE(error.empty() || error.rfind("Paste Error - ", 0) == 0) << error;
        // Parsed objects belong to the caller. Left alive, they would keep their ids through all
        // the following rounds.
        for (Drawable* d : objects)
            DrawableDeleter()(d);
    }
    EXPECT_TRUE(silent.empty()) << silent.size() << " places, the first "
                                << (silent.empty() ? "" : silent[0]);
}

// Records damaged inside that still end: the parse could read only part of the text, so the paste says
// which records it left out and pastes nothing, instead of pasting the rest as a success.
TEST_F(ClipboardTest, ADamagedTextNamesTheRecordsLeftOut)
{
    std::vector<CAMg*> placed;
    // Places the CAMs 28 apart, at x = 25, 53, 81, 109, 137 and 165. The first two are then wired,
    // so the text gets a mesh record as well.
    for (int i = 0; i < 6; ++i)
        placed.push_back(placeCam(c, "G" + std::to_string(i), 25 + 28 * i, 130));
    view->viewport()->repaint();
    ASSERT_NO_THROW(Singleton<WireMeshManager>::Instance()->ConnectContacts(
        placed[0]->FindContactByName("out1"), placed[1]->FindContactByName("in1")));
    std::vector<Drawable*> selected(placed.begin(), placed.end());
    selected.push_back(view->Model().wireList[0]);
    selected.push_back(c);
    std::vector<std::string> built;
    ClipboardManager::BuildSelectionLines(selected, built);
    // The paste names the lines of the text as it cuts them.
    const std::vector<std::string> lines = vemo::LinesOfPieces(built);
    std::vector<size_t> modules, moduleEnds;
    size_t meshStart = 0, meshEnd = 0, chipBegin = 0, chipEnd = 0;
    // Markers are matched at the start of a line only. The mesh and chip positions start at 0,
    // which can stand for not found because the first line holds the version.
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l.rfind("MODULE:", 0) == 0)
            modules.push_back(i);
        else if (l.rfind("ENDMODULE:", 0) == 0)
            moduleEnds.push_back(i);
        else if (l.rfind("START_KP40_WIRE_MESH:", 0) == 0)
            meshStart = i;
        else if (l.rfind("END_KP40_WIRE_MESH:", 0) == 0)
            meshEnd = i;
        else if (l.rfind("BEGIN_VEMO_CHIPSAVE:", 0) == 0)
            chipBegin = i;
        else if (l.rfind("END_VEMO_CHIPSAVE:", 0) == 0)
            chipEnd = i;
    }
    ASSERT_EQ(modules.size(), 6u);
    ASSERT_EQ(moduleEnds.size(), 6u);
    ASSERT_TRUE(meshStart && meshEnd && chipBegin && chipEnd);
    const auto lineOf = [](size_t element) { return std::to_string(element + 1); };
    const struct
    {
        const char* what;
        std::function<void(std::vector<std::string>&)> damage;
        // Goes into the general message for damaged data, with told appended after it. A row that
        // sets refusal expects that text alone, and named is then not used.
        std::string named;
        // A mesh read and dropped keeps its entry for reuse, as after any wire's deletion.
        bool meshRead = false;
        std::string told = ""; // what the reader told of the record, after the refusal
        std::string refusal = ""; // the status, when the paste refuses the text before it is read whole
    } cases[] = {
        // The header line after the first damaged one is the first of a record without its start line.
        {"the start of four CAM records",
         [&](std::vector<std::string>& d) {
             // Spoils the start lines of the last four of the six records and leaves their end
             // lines in place. No line is added or removed, so the numbers worked out from the
             // undamaged text still hold.
             for (size_t k = 2; k < 6; ++k)
                 d[modules[k]] = "MODULX:\n";
         },
         "", false, "",
         "Paste Error - the CAM record at line " + lineOf(modules[2] + 1) +
             " of the clipboard text has no MODULE: line."},
        {"the start of the mesh",
         [&](std::vector<std::string>& d) { d[meshStart] = "START_KP40_WIRE_MESX:\n"; },
         "the wire mesh record ending at line " + lineOf(meshEnd), false,
         " The net \"n1\" was dropped: its section has no START_KP40_WIRE_MESH: line, line " +
             lineOf(meshStart) + "."},
        {"the start of the chip",
         [&](std::vector<std::string>& d) { d[chipBegin] = "BEGIN_VEMO_CHIPSAVX:\n"; },
         "the chip record at line " + lineOf(chipBegin + 2) + ", which has no BEGIN_VEMO_CHIPSAVE: line",
         true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<std::string> damaged = lines;
        k.damage(damaged);
        std::string block;
        // The damage is done before the encoding, so the lengths and the stream of the block are
        // right. The block decodes, and the refusal has to come from reading its text.
        ASSERT_TRUE(vemo::clip::EncodeBlock(vemo::clip::JoinLines(damaged), block));
        auto* data = new QMimeData;
        data->setData(vemo::clip::kMimeType, QByteArray(block.data(), int(block.size())));
        QGuiApplication::clipboard()->setMimeData(data);
        const size_t cams = plainCams().size(), wires = view->Model().wireList.size(),
                     chipCount = chips().size();
        // Taken anew in each round, since a round with meshRead leaves one more object behind and
        // would upset a count taken once before the loop.
        const int live = id_table::Global()->GetLiveObjectCount();
        command(ClipboardManager::kCmdPaste);
        EXPECT_EQ(statusText(), !k.refusal.empty() ? k.refusal
                                                   : "Paste Error - the clipboard data is damaged: " +
                                                         k.named + " could not be read." + k.told);
        EXPECT_FALSE(clip().IsPasting());
        EXPECT_EQ(plainCams().size(), cams);
        EXPECT_EQ(view->Model().wireList.size(), wires);
        EXPECT_EQ(chips().size(), chipCount);
        EXPECT_EQ(id_table::Global()->GetLiveObjectCount(), live + (k.meshRead ? 1 : 0))
            << "nothing of the paste is left";
    }
    // The same text undamaged pastes whole.
    std::vector<Drawable*> objects;
    // Shows that the refusals above come from the damage and not from the text as such. The eight
    // objects are the six CAMs, one for the mesh of the wire, and the chip.
    EXPECT_EQ(clip().ParseObjects(lines, objects), "");
    EXPECT_EQ(objects.size(), 6u + 1u + 1u);
    for (Drawable* d : objects)
        DrawableDeleter()(d);
}

namespace {

// Where every chip and input/output cell of the design lies on the sheet, by chip name and cell name.
std::map<std::string, DPoint> placesOfChipsAndCells()
{
    // Chips are entered under their name with origin plus offset, cells under chip name, slash and
    // cell name with their own origin. Two entries with the same key would fall together, so the
    // comparison needs distinct chip names and distinct cell names on each chip.
    std::map<std::string, DPoint> places;
    for (chip* on : Singleton<ChipManager>::Instance()->GetChips())
        places[on->GetChipName()] = on->GetOrigin() + on->GetOffset();
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (auto it = cams.Begin(); it != cams.End(); ++it)
        if ((*it)->GetObjectType() == DRAWABLE_IOCELLS) {
            // The cast leaves a null owner null. Such a cell is entered under "?", where it can be
            // seen as one that lost its chip.
            chip* on = static_cast<chip*>((*it)->GetOwner());
            places[(on ? on->GetChipName() : "?") + "/" + (*it)->GetInstanceName()] = (*it)->GetOrigin();
        }
    return places;
}

} // namespace

// The lines of a design that give its CAMs' places on the sheet (cells included), sorted.
std::vector<std::string> placeLines(const std::vector<std::string>& design)
{
    std::vector<std::string> places;
    // An element can hold several lines, so each one is split before its lines are looked at.
    for (const std::string& element : design) {
        std::istringstream in(element);
        std::string line, first;
        while (std::getline(in, line)) {
            // The key is the text up to the first space; a line without a space is compared whole,
            // since find() then gives npos and substr() takes everything.
            first = line.substr(0, line.find(' '));
            if (first == "vLeftCoordinate" || first == "vTopCoordinate" || first == "xcenter" ||
                first == "ycenter")
                places.push_back(line);
        }
    }
    // Sorting makes two designs comparable even if they write their CAMs in a different order.
    std::sort(places.begin(), places.end());
    return places;
}

// A pasted chip comes with its input/output cells, which stand on its edges; saved right after the drop
// (before the sheet is painted again) and opened again, every chip and cell is where the window showed
// it and the design saves the same places: a chip of the open design copied with Copy, and whole
// shipped designs put on the clipboard, each pasted right of the sample design and dropped there with
// the mouse.
TEST_F(ClipboardTest, PastedChipsAndTheirCellsReopenWhereTheyWereDropped)
{
    struct Row
    {
        std::string name;
        std::string design; // "" for the chip of the open design
    };
    std::vector<Row> rows{{"the copied chip with its cells", ""}};
    for (const char* d : {"BiquadLowpass", "InvertingGain", "OneChip", "Rectifier"})
        rows.push_back({d, std::string(VEMO_DATA_DIR) + "/Circuits/" + d + ".vmo"});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The row saves to this path later on, so each one starts again from its own copy of the
        // sample and does not build on what the row before pasted.
        const std::string path = sampleCopy("TwoChips.vmo");
        ASSERT_TRUE(frame->OpenDocumentFile(frame->GetDocument(), path));
        view->viewport()->repaint();
        if (row.design.empty()) {
            selection().AddToSelection(chips().front());
            ASSERT_TRUE(command(ClipboardManager::kCmdCopy));
        } else {
            cStdioFileArray reader;
            // Here 1 means that the file was opened, unlike readDesignLines further down, where 0
            // is the success.
            ASSERT_EQ(reader.Open(row.design), 1);
            std::string block;
            ASSERT_TRUE(vemo::clip::EncodeBlock(
                vemo::clip::JoinLines(std::vector<std::string>(reader.begin(), reader.end())), block));
            auto* data = new QMimeData;
            data->setData(vemo::clip::kMimeType, QByteArray(block.data(), int(block.size())));
            QGuiApplication::clipboard()->setMimeData(data);
        }
        const size_t before = placesOfChipsAndCells().size();
        // The free part of the sheet right of the sample.
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
        // Painted after the scrolling and before the paste, so the drop point in device pixels is
        // taken against the scrolled sheet.
        view->viewport()->repaint();
        ASSERT_TRUE(command(ClipboardManager::kCmdPaste)) << statusText();
        dropAt(POINT{600, 300});
        ASSERT_EQ(statusText(), "Paste successful.");
        ASSERT_TRUE(frame->FileSave(frame->GetDocument()));
        std::vector<std::string> saved;
        std::string error;
        // The file is read back before the repaint below, so saved holds the places as they were
        // written straight after the drop.
        ASSERT_EQ(vemo::readDesignLines(path, saved, error), 0) << error;
        view->viewport()->repaint();
        const std::map<std::string, DPoint> shown = placesOfChipsAndCells();
        // More entries than before are required, or a paste that added nothing would pass all the
        // comparisons that follow.
        ASSERT_GT(shown.size(), before);

        // The new design drops everything in memory first, so the places compared next come from
        // the file alone.
        ASSERT_TRUE(frame->FileNew(frame->GetDocument()));
        ASSERT_TRUE(frame->OpenDocumentFile(frame->GetDocument(), path));
        view->viewport()->repaint();
        const std::map<std::string, DPoint> reopened = placesOfChipsAndCells();
        // Equal sizes together with finding every shown name below mean that both maps hold the
        // same chips and cells, with none lost and none added.
        ASSERT_EQ(reopened.size(), shown.size());
        for (const auto& [name, place] : shown) {
            ASSERT_TRUE(reopened.count(name)) << name;
            // Compared in sheet coordinates and not in pixels, so the tolerance only covers the
            // rounding of numbers written as text.
            EXPECT_NEAR(reopened.at(name).x, place.x, 1e-6) << name;
            EXPECT_NEAR(reopened.at(name).y, place.y, 1e-6) << name;
        }
        std::vector<std::string> again;
        // Builds the lines from the reopened design without saving it. Their places must match the
        // saved ones as text, so opening and saving again does not shift anything.
        BuildCircuitLines(view->Model(), again);
        EXPECT_EQ(placeLines(saved), placeLines(again));
    }
}
