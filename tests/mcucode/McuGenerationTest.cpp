#include "McuDesignFixture.h"

#include "config/ChipConfigData.h"
#include "mcucode/McuApiFileMaker.h"
#include "mcucode/McuFileFormat.h"
#include "statedriven/McuFileWriter.h"

#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <iostream>

using namespace mcutest;

namespace {

// Gain functions over the shipped library: a capacitor through SetCapValue, a switch, the core clock.
const std::string kLibraryCCode = "CCODE:\n"
                                  "CODEGROUP: Main\n"
                                  "FUNCTIONSET: Gain\nSetGain\nENDFUNCTIONSET:\n"
                                  "FUNCTIONSET: Tools\nOpen Clock\nENDFUNCTIONSET:\n"
                                  "ENDCODEGROUP:\n"
                                  "FUNCTIONS:\n"
                                  "FUNCTION: SetGain(DataType::Byte value) : void\n"
                                  "DESCRIPTION:\nSets the input capacitor.\nENDDESCRIPTION:\n"
                                  "BODY:\n"
                                  "  ApiCall::SetCapValue(Component::Cin, value);\n"
                                  "ENDBODY:\nENDFUNCTION:\n"
                                  "FUNCTION: Open() : void\n"
                                  "BODY:\n  ApiCall::SetSwitchState(Component::SI, 0);\nENDBODY:\n"
                                  "ENDFUNCTION:\n"
                                  "FUNCTION: Clock() : DataType::Frequency\n"
                                  "BODY:\n  return ApiCall::GetClockFrequency(0);\nENDBODY:\n"
                                  "ENDFUNCTION:\n"
                                  "ENDFUNCTIONS:\n"
                                  "ENDCCODE:\n";

class McuGenerationTest : public McuDesignFixture
{
protected:
    McuGenerationTest() { myCCode = kLibraryCCode; }
    void SetUp() override
    {
        McuDesignFixture::SetUp();
        out = root + "out/";
        std::filesystem::create_directories(out);
        McuFileSettings s = options().GetFileSettings();
        s.directory = out;
        options().SetFileSettings(s);
        std::string text;
        ASSERT_TRUE(McuApi::LoadLibraryText(text));
        api().Load(text, McuApi::LibraryFileName);
        VMMsgBox::SetAutoAnswer([this](VMMsgBox& box) {
            std::string text = box.RichEdit()->toPlainText().toStdString();
            boxTexts.push_back(text);
            for (int i = 0; i < 4; ++i)
                if (box.Button(i) && box.Button(i)->text() == "Yes")
                    box.PressButton(VMMsgBox::kButtonIds[size_t(i)]);
        });
        SetMcuFileHeaderSource({[] { return std::time_t(0); }, [] { return std::string("1.0"); },
                                [] { return std::string("Design"); }});
    }
    void TearDown() override
    {
        SetMcuFileHeaderSource({});
        McuFileSettings s = options().GetFileSettings();
        s.directory = GetCircuitsFolder();
        options().SetFileSettings(s);
        McuDesignFixture::TearDown();
    }

    static std::string run(const QString& program, const QStringList& args, int* exitCode)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        if (!p.waitForFinished(60000))
            return "did not finish";
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return p.readAll().toStdString();
    }

    std::string out;
};

} // namespace

// The hex bytes of the host's line that begins with what and the chip number.
std::vector<int> hostBytes(const std::string& out, const std::string& what)
{
    const size_t at = out.find(what + " ");
    if (at == std::string::npos)
        return {};
    std::istringstream in(out.substr(at + what.size() + 1, out.find('\n', at) - at - what.size() - 1));
    std::vector<int> bytes;
    std::string word;
    while (in >> word)
        bytes.push_back(std::stoi(word, nullptr, 16));
    return bytes;
}

TEST_F(McuGenerationTest, TheFourFilesCompileAndRunOnTheHost)
{
    chip* c10 = newChip(0, "Chip10", 5);
    chip* c2 = newChip(0, "Chip2", 105);
    ASSERT_TRUE(gain(c10, "A", 30));
    const std::string host = std::string(VEMO_FIXTURES_DIR) + "/mcucode/generation_host.c";
    const struct
    {
        int crc;
        bool grow;
    } runs[] = {{0, false}, {1, true}, {2, false}};
    for (const auto& r : runs) {
        options().SetPrimaryConfigOn(c10, true);
        options().SetPrimaryConfigOn(c2, true);
        options().SetClocksOn(c2, true);
        options().SetReconfigSettings(c10, r.grow, 64, 32);
        options().SetCrc16Mode(r.crc);
        boxTexts.clear();
        McuFileWriter writer;
        writer.Generate();
        ASSERT_FALSE(boxTexts.empty());
        ASSERT_EQ(boxTexts.back(), "C Code Generated Successfully\n") << "CRC16 mode " << r.crc;

        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString o = QString::fromStdString(out);
        QStringList args{"-Wall", "-Werror",           "-std=c99",      "-I",
                         o,       o + "ApiCode.c",     o + "CAMCode.c", QString::fromStdString(host),
                         "-o",    dir.path() + "/host"};
        if (r.crc == 1)
            args << "-DWITH_CRC_TABLE";
        int rc = -1;
        const std::string built = run("gcc", args, &rc);
        ASSERT_EQ(rc, 0) << "CRC16 mode " << r.crc << "\n" << built;
        const std::string text = run(dir.path() + "/host", {}, &rc);
        ASSERT_EQ(rc, 0) << text;

        // Chip numbers follow the chip names: Chip10 is 0, Chip2 is 1.
        int k = 0;
        for (McuFileChip* c : code().GetChips()) {
            const std::vector<uint8_t>& stream = c->GetConfigData().GetStream();
            const std::vector<int> primary = hostBytes(text, "PRIMARY " + std::to_string(k));
            EXPECT_EQ(primary, std::vector<int>(stream.begin(), stream.end())) << c->GetName();
            const chip& ch = *c->GetChip();
            EXPECT_NE(text.find("CLOCKS " + std::to_string(k) + " " +
                                std::to_string(int(ch.GetClockDivisor(0))) + " " +
                                std::to_string(int(ch.GetSystemDivisor())) + " " +
                                std::to_string(long(ch.masterClock * 1000.0)) + "\n"),
                      std::string::npos)
                << text;
            ++k;
        }
        if (r.crc == 1)
            EXPECT_NE(text.find("CRCTABLE 1021 8108 1EF0\n"), std::string::npos) << text;

        // The update stream: header, then blocks of byte number (0x40: more follows, 0x20: CRC), bank, count,
        // data and 0x2A or a CRC of two bytes; SetGain's block is the capacitor's, Open's the switch's.
        const std::vector<int> s = hostBytes(text, "STREAM 0");
        ASSERT_GE(s.size(), 3u) << text;
        EXPECT_EQ(s[0], 0xD5);
        EXPECT_EQ(s[1], code().GetChips().Find(c10)->GetDeviceId() & 0xFF);
        std::map<std::pair<int, int>, std::vector<int>> blocks;
        for (size_t i = 3; i + 2 < s.size();) {
            const int n = s[i + 2] ? s[i + 2] : 256;
            ASSERT_LE(i + 3 + n, s.size()) << text;
            blocks[{s[i + 1], s[i] & 0x1F}] =
                std::vector<int>(s.begin() + long(i) + 3, s.begin() + long(i) + 3 + n);
            const bool crc = (s[i] & 0x20) != 0;
            if (!crc)
                EXPECT_EQ(s[i + 3 + n], 0x2A);
            i += 3 + n + (crc ? 2 : 1);
        }
        McuFileModule* m = *code().GetModules().begin();
        bool capacitor = false, sw = false;
        for (McuFileComponentSet* set : m->GetComponentSets())
            for (const auto& [id, comp] : set->GetComponents()) {
                const auto* cap = dynamic_cast<const McuFileCapacitor*>(comp.get());
                ASSERT_NE(cap, nullptr);
                const auto b = blocks.find({cap->GetBank(), cap->GetByteNum()});
                ASSERT_NE(b, blocks.end()) << comp->GetName() << " CRC16 mode " << r.crc;
                if (set->GetType() == Capacitor) {
                    EXPECT_EQ(b->second, std::vector<int>{0x37});
                    capacitor = true;
                } else {
                    sw = true;
                }
            }
        EXPECT_TRUE(capacitor && sw);
    }
}
