// Every cell, pixel word and program line the raster operations and the
// program generator produce, for a spread of designs and settings, folded
// into digests. The digests were taken once from a reviewed build; any
// change of a single result byte shows here.
#include "engraving/NcGeometry.h"
#include "engraving/ProgramDriver.h"
#include "platform/Platform.h"
#include "raster/Bitmap.h"
#include "raster/Fill.h"
#include "raster/Normalisers.h"
#include "raster/Preview.h"
#include "raster/SealSizes.h"
#include "tests/engraving/WrittenText.h"
#include "tests/support/RecordingPlatform.h"
#include "tests/support/SealDesigns.h"

#include <QFile>
#include <gtest/gtest.h>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

using namespace velisto;

namespace {

// Running 64-bit hash over bytes fed in order. Because each byte is folded on its own, feeding
// "ab" in one call or as "a" then "b" gives the same value, while any change of order gives
// another.
struct Digest {
    std::uint64_t h = 0xcbf29ce484222325ull; // FNV-1a, 64 bits
    // Each byte is XORed into the hash and then the hash is multiplied, with wraparound modulo
    // 2^64. With n of zero the hash is left as it was.
    void add(const void *data, std::size_t n)
    {
        const auto *p = static_cast<const unsigned char *>(data);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 0x100000001b3ull;
        }
    }
};

// Reads every cell of the kPlaneSide by kPlaneSide square row by row, one byte per cell. Only the
// cell values and their row-major order enter the digest, not how Plane stores them.
std::uint64_t planeDigest(const Plane &p)
{
    Digest d;
    for (int y = 0; y < kPlaneSide; ++y)
        for (int x = 0; x < kPlaneSide; ++x) {
            const std::uint8_t c = p(x, y);
            d.add(&c, 1);
        }
    return d.h;
}

// Folds the width and height in before the pixels, so two images with the same bytes in another
// shape still differ. Each row then gives width times 4 bytes, which assumes 32-bit pixels and
// leaves out any bytes past them in a padded scanline.
std::uint64_t rasterDigest(const QImage &image)
{
    Digest d;
    // The two ints are hashed as raw memory, so the digest depends on the platform's int size and
    // byte order.
    const int size[2] = {image.width(), image.height()};
    d.add(size, sizeof size);
    for (int y = 0; y < image.height(); ++y)
        d.add(image.constScanLine(y), std::size_t(image.width()) * 4);
    return d.h;
}

// Each line is hashed as UTF-8 followed by a line feed. So {"a","b"} and {"ab"} differ, and {""}
// differs from an empty list, which leaves the starting value.
std::uint64_t linesDigest(const QStringList &lines)
{
    Digest d;
    for (const QString &l : lines) {
        const QByteArray u = l.toUtf8();
        d.add(u.constData(), std::size_t(u.size()));
        d.add("\n", 1);
    }
    return d.h;
}

// Plain hash of the bytes; an empty array gives the starting value unchanged.
std::uint64_t bytesDigest(const QByteArray &b)
{
    Digest d;
    d.add(b.constData(), std::size_t(b.size()));
    return d.h;
}

// Named running digests. Several results put under one name are chained in call order, so a test's
// key covers a sequence of results, and moving one put changes the value.
class Digests {
public:
    // Folds the value into the named digest.
    void put(const std::string &name, std::uint64_t value)
    {
        // A name seen for the first time starts from the FNV offset basis. A known name continues
        // from its stored hash.
        const auto it = got_.find(name);
        Digest d;
        if (it != got_.end())
            d.h = it->second;
        // The value's eight bytes are hashed in memory order, so recorded digests hold only on a
        // machine with the same byte order.
        d.add(&value, sizeof value);
        got_[name] = d.h;
    }
    // Compares with the recorded table's keys that begin with `family`: each
    // must be produced with its recorded value, and nothing else may be
    // produced. Prints the whole produced table in the recorded form when
    // anything differs.
    void check(const std::map<std::string, std::uint64_t> &recorded, const std::string &family) const
    {
        bool same = true;
        // Every produced key is checked against the whole table, not only the family. A key that a
        // test produces outside its family still fails unless it is recorded.
        for (const auto &[name, value] : got_) {
            const auto it = recorded.find(name);
            if (it == recorded.end()) {
                ADD_FAILURE() << name << " is produced but not recorded";
                same = false;
            } else if (it->second != value) {
                ADD_FAILURE() << name << " differs";
                same = false;
            }
        }
        // Only recorded keys with the family prefix must be produced. The other test's keys
        // therefore never count as missing here.
        for (const auto &[name, value] : recorded) {
            // compare(0, family.size(), family) == 0 is a prefix test, e.g. "seal250sq/fills"
            // matches the family "seal".
            if (name.compare(0, family.size(), family) == 0 && got_.count(name) == 0) {
                ADD_FAILURE() << name << " is recorded but no longer produced";
                same = false;
            }
        }
        // The printout has the same form as the table's entries, so a deliberate change can be
        // carried into recorded() line for line. It shows only this test's produced keys.
        if (!same) {
            for (const auto &[name, value] : got_)
                std::printf("        {\"%s\", 0x%016" PRIx64 "ull},\n", name.c_str(), value);
        }
        // The per-key failures above name what differs; this single expectation marks the whole
        // comparison.
        EXPECT_TRUE(same);
    }

private:
    // std::map keeps names sorted, so the printout comes out in the same order as the sorted
    // recorded table.
    std::map<std::string, std::uint64_t> got_;
};

// The selection overlay as the selection tools leave it: a lifted block
// with holes.
void liftBlock(DesignState &s)
{
    // Marks rows h/4 to h/2-1 and columns w/5 to 2w/3-1, leaving a hole wherever (3x+y) is
    // divisible by 11. For w = h = 250 that is rows 62 to 124 and columns 50 to 165, and (55, 66)
    // stays a hole since 165+66 = 231 = 21 x 11.
    const int w = s.width(), h = s.height();
    for (int y = h / 4; y < h / 2; ++y)
        for (int x = w / 5; x < (2 * w) / 3; ++x)
            if ((x * 3 + y) % 11 != 0)
                setWordAt(s.bmp3, x, y, colour::kOverlayLifted);
}

// The design comes by value, so the selection and fill steps below never reach the caller's copy.
// The order is fixed: a plain preview, then the lifted block and MyClearner2, then a second
// preview, then fills on copies of that state.
void rasterResults(Digests &out, const std::string &key, DesignState s)
{
    // The three planes go into one key in this order; swapping two puts changes the digest.
    out.put(key + "/planes", planeDigest(s.BmpAry1));
    out.put(key + "/planes", planeDigest(s.BmpAryWaku));
    out.put(key + "/planes", planeDigest(s.BmpAryInzai));
    out.put(key + "/bmp1", rasterDigest(s.bmp1));

    // This preview runs before any overlay is set, giving the baseline for the preview after the
    // lift.
    preview(s, false);
    out.put(key + "/preview", rasterDigest(s.bmp5));
    out.put(key + "/preview", planeDigest(s.BmpAryHori));

    // MyClearner2 runs on the overlay that liftBlock just wrote. Its planes and bmp3 are recorded
    // before the next preview can touch them.
    liftBlock(s);
    MyClearner2(s);
    out.put(key + "/selection", planeDigest(s.BmpAry3));
    out.put(key + "/selection", planeDigest(s.BmpAry4));
    out.put(key + "/selection", rasterDigest(s.bmp3));
    // This second preview sees the lifted block left in place by the two steps above.
    preview(s, true);
    out.put(key + "/previewFloating", rasterDigest(s.bmp5));
    out.put(key + "/previewFloating", planeDigest(s.BmpAryHori));

    // A click on the margin, in the middle, on a stroke, and outside.
    const int w = s.width();
    // Five points of the current width. {w, 3} puts x one past the last column when columns run
    // from 0 to w-1.
    const std::pair<int, int> points[] = {{0, 0}, {w / 2, w / 2}, {w / 3 + 1, w / 4 + 3}, {37, w - 45}, {w, 3}};
    for (const auto &[x, y] : points)
        for (const bool fresh : {false, true}) {
            // Each fill works on its own copy of the post-selection state, so no fill sees
            // another's result.
            DesignState f = s;
            out.put(key + "/fills", MyFloodFill(f, x, y, fresh));
            out.put(key + "/fills", planeDigest(f.BmpAry1));
            out.put(key + "/fills", rasterDigest(f.bmp1));
        }
}

// Runs the generator twice on the same design, first with roundTrip false and then true. s is
// shared by both runs, so whatever the first run leaves in it is what the second starts from;
// settings is a copy, so the caller's value keeps its roundTrip.
void programResults(Digests &out, const std::string &key, DesignState s, engraving::NcSettings settings)
{
    for (const bool roundTrip : {false, true}) {
        settings.roundTrip = roundTrip;
        // Each run starts from a default NcMemos, so the program texts digested below come only
        // from that run.
        engraving::NcMemos memos;
        test::RecordingPlatform platform;
        const engraving::RunOutcome o =
            engraving::Button72Click(s, settings, engraving::RunMode::MakeAndEngrave, memos);
        const std::string at = key + (roundTrip ? "/roundTrip" : "/oneWay");
        // One key chains both program texts and the plane left after the run, in this order.
        out.put(at + "/program", linesDigest(memos.Nccode.lines()));
        out.put(at + "/program", linesDigest(memos.nccode3.lines()));
        out.put(at + "/program", planeDigest(s.BmpAryHori));
        QFile file(o.programPath);
        // A file that cannot be opened folds in 0 instead of stopping the test, so it still shows
        // up as a differing digest.
        out.put(at + "/file", file.open(QIODevice::ReadOnly) ? bytesDigest(file.readAll()) : 0);
    }
}

// Declared here so the long table can sit after the tests that use it.
const std::map<std::string, std::uint64_t> &recorded();

} // namespace

// Every size index is built in both round and square form, and every form gets raster results.
// Programs are made only for the form whose label matches, which is why, for example, seal220sq
// has program keys and seal220rd has none.
TEST(ResultDigests, EverySizeRoundAndSquare)
{
    Digests out;
    for (int i = 0; i < seal::kSizeCount; ++i) {
        const QString label = seal::sizeLabels().at(i);
        const int side = seal::sideForIndex(i);
        for (const bool square : {false, true}) {
            DesignState s;
            test::sealDesign(s, side, square);
            // Side 250 in square form gives "seal250sq", and the same side round gives
            // "seal250rd".
            const std::string key = "seal" + std::to_string(side) + (square ? "sq" : "rd");
            rasterResults(out, key, s);
            // isSquareLabel decides for each size which of the two forms is also engraved.
            if (square == seal::isSquareLabel(label))
                programResults(out, key, s, {});
        }
    }
    // Only "seal" keys are required here; the lattice test checks its own.
    out.check(recorded(), "seal");
}

// For sides 250 and 520 it records: the framed lattice's raster and program results, programs with
// turned settings, then the same design without its frame. rasterResults and programResults take
// copies, so removeFrame acts on the design as first built.
TEST(ResultDigests, LatticeFramelessTurnedMirrored)
{
    Digests out;
    for (const int side : {250, 520}) {
        DesignState s;
        test::latticeDesign(s, side);
        const std::string key = "lattice" + std::to_string(side);
        rasterResults(out, key, s);
        programResults(out, key, s, {});
        // Apart from the three fields set below, the turned run uses default settings, and it
        // records no raster results of its own.
        engraving::NcSettings turned;
        turned.angle = QStringLiteral("90");
        turned.mirror = true;
        turned.mainDepth = turned.outlineDepth; // boundary pixels in the main pass
        programResults(out, key + "turned", s, turned);
        // MyClearner runs after the frame is removed and before anything is recorded, so the
        // frameless keys see its output.
        test::removeFrame(s);
        MyClearner(s);
        rasterResults(out, key + "frameless", s);
        programResults(out, key + "frameless", s, {});
    }
    // Any "lattice" key in the table that this test stopped producing fails here.
    out.check(recorded(), "lattice");
}

namespace {
// Built once on first use and shared by both tests. Equal values under different keys, such as
// lattice520/selection and seal520sq/selection, come from identical chained inputs; editing one
// entry does not update the others.
const std::map<std::string, std::uint64_t> &recorded()
{
    static const std::map<std::string, std::uint64_t> table{
        {"lattice250/bmp1", 0xbc110fb02fe24b88ull},
        {"lattice250/fills", 0x2d90974e8ffaad12ull},
        {"lattice250/oneWay/file", 0x2ad9fc8d1d2e7c32ull},
        {"lattice250/oneWay/program", 0x5ae8dc9f85d617d0ull},
        {"lattice250/planes", 0x7bee01372b9d0475ull},
        {"lattice250/preview", 0x1d9944270bdcfeb3ull},
        {"lattice250/previewFloating", 0x6091fdc64618fa28ull},
        {"lattice250/roundTrip/file", 0x61b12fa6e1c6f6deull},
        {"lattice250/roundTrip/program", 0x98d188200be2e8adull},
        {"lattice250/selection", 0xe5fd1376c5666d32ull},
        {"lattice250frameless/bmp1", 0x624e943c5da2b9c5ull},
        {"lattice250frameless/fills", 0xfab926c9e4b7a5d2ull},
        {"lattice250frameless/oneWay/file", 0xf64a43a9132d7ad8ull},
        {"lattice250frameless/oneWay/program", 0xcd637ff53c7d9c85ull},
        {"lattice250frameless/planes", 0x2025ae7f8fae6e5eull},
        {"lattice250frameless/preview", 0x399028dbfa4cef0full},
        {"lattice250frameless/previewFloating", 0xbcc967e838b3bc06ull},
        {"lattice250frameless/roundTrip/file", 0x19a85b403f9c9c65ull},
        {"lattice250frameless/roundTrip/program", 0x89eae3586a8483c1ull},
        {"lattice250frameless/selection", 0xe5fd1376c5666d32ull},
        {"lattice250turned/oneWay/file", 0x9ec5bf316e2ba74eull},
        {"lattice250turned/oneWay/program", 0xb21b0687ef7002dfull},
        {"lattice250turned/roundTrip/file", 0x8fc57908f3c3cdf9ull},
        {"lattice250turned/roundTrip/program", 0x15b8a528bf6356a6ull},
        {"lattice520/bmp1", 0xdfbdb0b71da48180ull},
        {"lattice520/fills", 0x430699e5003c5abcull},
        {"lattice520/oneWay/file", 0x411042322900a0bbull},
        {"lattice520/oneWay/program", 0xc0777cbd3085fe2eull},
        {"lattice520/planes", 0x6ec57e70e4710978ull},
        {"lattice520/preview", 0x50e177814b148937ull},
        {"lattice520/previewFloating", 0x08ea31a6e8387941ull},
        {"lattice520/roundTrip/file", 0x613b0adafbf32b10ull},
        {"lattice520/roundTrip/program", 0x6ccf0f4d83863724ull},
        {"lattice520/selection", 0x6252b5fb4d99be53ull},
        {"lattice520frameless/bmp1", 0x7eae0418c13e5631ull},
        {"lattice520frameless/fills", 0x3ff1f6ab283b219cull},
        {"lattice520frameless/oneWay/file", 0x34b75c62023c00c1ull},
        {"lattice520frameless/oneWay/program", 0x30db4b66e60d9147ull},
        {"lattice520frameless/planes", 0x39278e2000ef2e68ull},
        {"lattice520frameless/preview", 0x1d6617ffd57e4ee4ull},
        {"lattice520frameless/previewFloating", 0x82b190ddb5571be2ull},
        {"lattice520frameless/roundTrip/file", 0x2c013bc1ade41379ull},
        {"lattice520frameless/roundTrip/program", 0x062db6932c2d157bull},
        {"lattice520frameless/selection", 0x6252b5fb4d99be53ull},
        {"lattice520turned/oneWay/file", 0x5bd86bdeca427f29ull},
        {"lattice520turned/oneWay/program", 0xc2138fbc407d0eb9ull},
        {"lattice520turned/roundTrip/file", 0x55bfae8b4894220eull},
        {"lattice520turned/roundTrip/program", 0x3e8f3135b9ec4195ull},
        {"seal220rd/bmp1", 0x55b0af70174ed5dfull},
        {"seal220rd/fills", 0x70d82745eecf6558ull},
        {"seal220rd/planes", 0x74a3819860523c89ull},
        {"seal220rd/preview", 0x242f825e631c3328ull},
        {"seal220rd/previewFloating", 0x47ad03e487c4f710ull},
        {"seal220rd/selection", 0x840fb3400e019ec2ull},
        {"seal220sq/bmp1", 0xc11cec117819698eull},
        {"seal220sq/fills", 0xf48371d1f948f338ull},
        {"seal220sq/oneWay/file", 0x332b2c450897ecc7ull},
        {"seal220sq/oneWay/program", 0x8ad278e88efcda58ull},
        {"seal220sq/planes", 0x131acc53ed56d81full},
        {"seal220sq/preview", 0xc396f26898e4c13bull},
        {"seal220sq/previewFloating", 0xd81c54065e7dfb4dull},
        {"seal220sq/roundTrip/file", 0xa12bfbade7e2e957ull},
        {"seal220sq/roundTrip/program", 0xdb0e9040cb98b0f7ull},
        {"seal220sq/selection", 0x840fb3400e019ec2ull},
        {"seal240rd/bmp1", 0x332e0a06f52cb4c3ull},
        {"seal240rd/fills", 0x6f1ad6d9b86def53ull},
        {"seal240rd/oneWay/file", 0x2d570d3974ed5b5cull},
        {"seal240rd/oneWay/program", 0x605a9527446c4d1full},
        {"seal240rd/planes", 0xf2fe86b8d164bbe4ull},
        {"seal240rd/preview", 0x4c2e2137b0b5a98aull},
        {"seal240rd/previewFloating", 0xcde530d1354a5827ull},
        {"seal240rd/roundTrip/file", 0xa704d75632d11658ull},
        {"seal240rd/roundTrip/program", 0x83f1ebc54e8889bdull},
        {"seal240rd/selection", 0x5a1c965ae7a9caabull},
        {"seal240sq/bmp1", 0x501673f0d46e198dull},
        {"seal240sq/fills", 0x23d80101fff5bfdfull},
        {"seal240sq/planes", 0xac6f596c0b04142bull},
        {"seal240sq/preview", 0x4c454d38a8fadbf2ull},
        {"seal240sq/previewFloating", 0x726f7d496b88ce36ull},
        {"seal240sq/selection", 0x5a1c965ae7a9caabull},
        {"seal250rd/bmp1", 0xe54fe3f6d8f38c65ull},
        {"seal250rd/fills", 0x8b19f1e55299eae5ull},
        {"seal250rd/oneWay/file", 0x3e2cbcf9c5528b22ull},
        {"seal250rd/oneWay/program", 0x79a8a0838a7ff17full},
        {"seal250rd/planes", 0x20b92fe5887e5a49ull},
        {"seal250rd/preview", 0x33dff63970bac295ull},
        {"seal250rd/previewFloating", 0x4a73617344d05e45ull},
        {"seal250rd/roundTrip/file", 0x5dbff37a0f3a1b6eull},
        {"seal250rd/roundTrip/program", 0x1b92802b3efc0463ull},
        {"seal250rd/selection", 0x5d6acd6030045c91ull},
        {"seal250sq/bmp1", 0xa743382b014b0715ull},
        {"seal250sq/fills", 0xd2ccad93fed7c605ull},
        {"seal250sq/oneWay/file", 0x5fbbc9511aa3690bull},
        {"seal250sq/oneWay/program", 0x51bca46ef0ed412eull},
        {"seal250sq/planes", 0xba3ce00f329314ddull},
        {"seal250sq/preview", 0xd9699f57d9e78a6dull},
        {"seal250sq/previewFloating", 0x216cc47b229bd25dull},
        {"seal250sq/roundTrip/file", 0xa9621b542f6704a3ull},
        {"seal250sq/roundTrip/program", 0x475524abe29a56b3ull},
        {"seal250sq/selection", 0x5d6acd6030045c91ull},
        {"seal280rd/bmp1", 0x7f5e0b64d2d36849ull},
        {"seal280rd/fills", 0xad2f04a29dbddcc5ull},
        {"seal280rd/oneWay/file", 0x53c285a5867649f9ull},
        {"seal280rd/oneWay/program", 0x037cf51e1317e8b6ull},
        {"seal280rd/planes", 0x94ba139fb1fab45dull},
        {"seal280rd/preview", 0xc47d7987876a4fddull},
        {"seal280rd/previewFloating", 0xf33f0ecee73914c1ull},
        {"seal280rd/roundTrip/file", 0xa9860881b20a103cull},
        {"seal280rd/roundTrip/program", 0x1b573a8bb6c8b5e2ull},
        {"seal280rd/selection", 0x8ece934092959691ull},
        {"seal280sq/bmp1", 0x604f4c007ffedc09ull},
        {"seal280sq/fills", 0xdf289d00ab04aec5ull},
        {"seal280sq/oneWay/file", 0xa13affb6a98e6cb1ull},
        {"seal280sq/oneWay/program", 0x11d1fac5e126e365ull},
        {"seal280sq/planes", 0xb4c2708992178cc5ull},
        {"seal280sq/preview", 0x7e9217976eb58199ull},
        {"seal280sq/previewFloating", 0x7f65ede1e29b117dull},
        {"seal280sq/roundTrip/file", 0x50f4371d105a3162ull},
        {"seal280sq/roundTrip/program", 0x8fb37df4de638149ull},
        {"seal280sq/selection", 0x8ece934092959691ull},
        {"seal310rd/bmp1", 0x88f03986399acbd9ull},
        {"seal310rd/fills", 0x745aa664228a9311ull},
        {"seal310rd/oneWay/file", 0x4c2bc3be25f8e680ull},
        {"seal310rd/oneWay/program", 0x7ec9fcc5d8989f08ull},
        {"seal310rd/planes", 0xc0bdcf11b7726875ull},
        {"seal310rd/preview", 0x08447b1384c7c6f5ull},
        {"seal310rd/previewFloating", 0x1131f00ca7bab5a9ull},
        {"seal310rd/roundTrip/file", 0xc72880d97ac0a3b6ull},
        {"seal310rd/roundTrip/program", 0x3a9aa37c79df04b4ull},
        {"seal310rd/selection", 0xd09a240bbee7a0ddull},
        {"seal310sq/bmp1", 0x4eb9260cbe8ab38dull},
        {"seal310sq/fills", 0x0778d779649dd1e1ull},
        {"seal310sq/oneWay/file", 0x12e3dc54d8ad044dull},
        {"seal310sq/oneWay/program", 0x5787aa0e4afdb157ull},
        {"seal310sq/planes", 0x73995d08684c5615ull},
        {"seal310sq/preview", 0xeb48c668f488e5adull},
        {"seal310sq/previewFloating", 0xa7fc4f061367b5b5ull},
        {"seal310sq/roundTrip/file", 0x551c78b247b09e7dull},
        {"seal310sq/roundTrip/program", 0xc710b08ff50358deull},
        {"seal310sq/selection", 0xd09a240bbee7a0ddull},
        {"seal340rd/bmp1", 0xf4b7612c9cf7ee41ull},
        {"seal340rd/fills", 0x8c25bd0e3aca7a55ull},
        {"seal340rd/oneWay/file", 0xa6534629a4fcb1d6ull},
        {"seal340rd/oneWay/program", 0xd06330010fb1fc76ull},
        {"seal340rd/planes", 0x715e36f6eae8dae1ull},
        {"seal340rd/preview", 0x995a28bed83789c5ull},
        {"seal340rd/previewFloating", 0xfa28247df12b9a49ull},
        {"seal340rd/roundTrip/file", 0x2f2df34c30fa2f82ull},
        {"seal340rd/roundTrip/program", 0xdb3f4d2a73e792cfull},
        {"seal340rd/selection", 0xa03330fad004e82dull},
        {"seal340sq/bmp1", 0xf234cc0028016635ull},
        {"seal340sq/fills", 0x9251234a0e984245ull},
        {"seal340sq/oneWay/file", 0x2f788a58e1d59057ull},
        {"seal340sq/oneWay/program", 0x3b9d5629dae0ad49ull},
        {"seal340sq/planes", 0x90ec12b21e0cad2dull},
        {"seal340sq/preview", 0x54ee3f794ab74f75ull},
        {"seal340sq/previewFloating", 0x173b9499717c08b1ull},
        {"seal340sq/roundTrip/file", 0xe44063d4a5d1ec27ull},
        {"seal340sq/roundTrip/program", 0xfa9b602f1ae90b26ull},
        {"seal340sq/selection", 0xa03330fad004e82dull},
        {"seal370rd/bmp1", 0xb12525006db2c0afull},
        {"seal370rd/fills", 0x06f712e0b55eb056ull},
        {"seal370rd/oneWay/file", 0xef3bf88ad15accf1ull},
        {"seal370rd/oneWay/program", 0xf57416b963872bfeull},
        {"seal370rd/planes", 0x29c405bdf750dfa7ull},
        {"seal370rd/preview", 0x9bcfb2a02d238dd7ull},
        {"seal370rd/previewFloating", 0x6593af95c79d57a6ull},
        {"seal370rd/roundTrip/file", 0x3eb6e231156eb5d9ull},
        {"seal370rd/roundTrip/program", 0xa62f2ff9f901dbfbull},
        {"seal370rd/selection", 0xd5c10e232652dac9ull},
        {"seal370sq/bmp1", 0x38e4e415afbdccd3ull},
        {"seal370sq/fills", 0x792765b7a5593706ull},
        {"seal370sq/planes", 0x4b14cb7cd55a6ea2ull},
        {"seal370sq/preview", 0x1471d82b682e1f3full},
        {"seal370sq/previewFloating", 0x18c4740761385f55ull},
        {"seal370sq/selection", 0xd5c10e232652dac9ull},
        {"seal400rd/bmp1", 0xb7ba83ac9eb62a55ull},
        {"seal400rd/fills", 0x15008f3f28f2849dull},
        {"seal400rd/oneWay/file", 0x868e5e7953e3bdcbull},
        {"seal400rd/oneWay/program", 0x8c89d97a33180125ull},
        {"seal400rd/planes", 0x12a5cd45e5ceb915ull},
        {"seal400rd/preview", 0x036d53d184df74f1ull},
        {"seal400rd/previewFloating", 0x218278366b48e56dull},
        {"seal400rd/roundTrip/file", 0x8a9331fc669c1918ull},
        {"seal400rd/roundTrip/program", 0xfdb40b1bcf9904afull},
        {"seal400rd/selection", 0x1ffe521e7ea995c5ull},
        {"seal400sq/bmp1", 0x74bf4401c2393719ull},
        {"seal400sq/fills", 0x1f38f088a2b89535ull},
        {"seal400sq/oneWay/file", 0xd193357e07081548ull},
        {"seal400sq/oneWay/program", 0xf370fcff139ccb16ull},
        {"seal400sq/planes", 0x0d86e8c7bd069da1ull},
        {"seal400sq/preview", 0xf793a3eb858518a5ull},
        {"seal400sq/previewFloating", 0x8b0f1b48fa4c7ca5ull},
        {"seal400sq/roundTrip/file", 0x82284bb7868695a9ull},
        {"seal400sq/roundTrip/program", 0x70eb303850cbc085ull},
        {"seal400sq/selection", 0x1ffe521e7ea995c5ull},
        {"seal460rd/bmp1", 0x9704d000b4c73e4cull},
        {"seal460rd/fills", 0x244754f7c5940eceull},
        {"seal460rd/planes", 0xc18330ba9cf8846bull},
        {"seal460rd/preview", 0x4cd8959b81b4f832ull},
        {"seal460rd/previewFloating", 0x62639d643245fcacull},
        {"seal460rd/selection", 0x50566bf6315ec6faull},
        {"seal460sq/bmp1", 0xde3920d6bf8f4309ull},
        {"seal460sq/fills", 0xd4b0d9b769416e26ull},
        {"seal460sq/oneWay/file", 0x8d2bf13dafa39920ull},
        {"seal460sq/oneWay/program", 0xb3e23aaa94e36053ull},
        {"seal460sq/planes", 0x1bd4972da7cff87aull},
        {"seal460sq/preview", 0x495feeaff5720d2full},
        {"seal460sq/previewFloating", 0xb98449b4637d7fb3ull},
        {"seal460sq/roundTrip/file", 0xc183048cc02e1573ull},
        {"seal460sq/roundTrip/program", 0xfc6b6f6d4933279aull},
        {"seal460sq/selection", 0x50566bf6315ec6faull},
        {"seal520rd/bmp1", 0x1a478ed79af2860eull},
        {"seal520rd/fills", 0xbb3e7c6e65d400faull},
        {"seal520rd/planes", 0xb5c9dee7304695e8ull},
        {"seal520rd/preview", 0xa4f91cdc78d4c021ull},
        {"seal520rd/previewFloating", 0x2f352dffc2c4549cull},
        {"seal520rd/selection", 0x6252b5fb4d99be53ull},
        {"seal520sq/bmp1", 0x28137d0ba29a6aaaull},
        {"seal520sq/fills", 0xb74985090e14e5c6ull},
        {"seal520sq/oneWay/file", 0xc3e4bf986108ec49ull},
        {"seal520sq/oneWay/program", 0x290bd45c327cb7bcull},
        {"seal520sq/planes", 0xb6a8bdb57a83fc20ull},
        {"seal520sq/preview", 0xfea3bf7e5c8aa061ull},
        {"seal520sq/previewFloating", 0xdb7346ddda1c5826ull},
        {"seal520sq/roundTrip/file", 0x093996758341ba89ull},
        {"seal520sq/roundTrip/program", 0xa1f37ab368c35359ull},
        {"seal520sq/selection", 0x6252b5fb4d99be53ull},
    };
    // Returns the static table itself, never a copy, so callers hold a reference that lives until
    // the program ends.
    return table;
}
} // namespace

// The coordinate text by its rule: q = Round(v x 1000) of the exact product
// (x87 extended precision holds it), ties to even, written q / 1000 with one
// to three decimals.
TEST(ResultDigests, CoordinateTextRoundsTheExactProduct)
{
    // Reference formatter the written text is compared against. For v = 12.3456 the product is
    // about 12345.6, rounded to 12346, then split into 12 and 346, giving "12.346"; for -7.05 it
    // gives 7050 with a minus sign, whose fraction "050" trims to "05", giving "-7.05".
    const auto byRule = [](double v) {
        // The product is exact where long double has a 64-bit significand, since a double carries
        // 53 bits and 1000 needs ten. nearbyint follows the current rounding mode, which is
        // round-to-nearest-even by default.
        const long double q = std::nearbyint(static_cast<long double>(v) * 1000); // ties to even
        const long long n = static_cast<long long>(q);
        // The magnitude is taken in unsigned arithmetic so that negating the most negative long
        // long cannot overflow.
        const unsigned long long a = n < 0 ? 0ull - static_cast<unsigned long long>(n) : n;
        // Adding 1000 before converting keeps leading zeros, e.g. 5 becomes "1005" and then "005".
        std::string fraction = std::to_string(1000 + a % 1000).substr(1);
        // Trailing zeros go but one digit always stays, so 0 is written "0.0" and 1500 is written
        // "1.5".
        while (fraction.size() > 1 && fraction.back() == '0')
            fraction.pop_back();
        // -0.0 and any value that rounds to 0 give n == 0, so they print as "0.0" with no minus
        // sign.
        return QString::fromStdString((n < 0 ? "-" : "") + std::to_string(a / 1000) + "." + fraction);
    };
    // Hand-picked cases: both signed zeros, halfway values at the third decimal, a value far below
    // the smallest step, and values just under the point where the product reaches 2^52.
    std::vector<double> values{0.0, -0.0, 0.0005, -0.0005, 0.0015, 0.0025, 2.5e-4, 1e-300, 4503599627370.495,
                               4503599627370.4955, -4503599627370.4955};
    // A fixed seed makes the same 800,000 values on every run; the multiply and add wrap modulo
    // 2^64.
    std::uint64_t seed = 7;
    for (int i = 0; i < 200000; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // seed >> 20 leaves 44 bits, so the cast stays non-negative and the remainder is 0 to
        // 39,999,999. Adding 0.5 and dividing by 1000 gives exact thousandth-and-a-half points
        // such as 12345.5 / 1000 = 12.3455.
        const double half = (double(std::int64_t(seed >> 20) % 40000000) + 0.5) / 1000; // ties and near ties
        values.push_back(half);
        // The neighbouring doubles on each side test that values just off the tie round away from
        // it, and the negated copy tests the sign.
        values.push_back(std::nextafter(half, 1e9));
        values.push_back(std::nextafter(half, -1e9));
        values.push_back(-half);
    }
    // ASSERT stops at the first mismatch, so one bad value is not repeated 800,000 times.
    // Seventeen significant digits are enough to reproduce the failing double exactly.
    for (const double v : values)
        ASSERT_EQ(engraving::test::writtenText(v), byRule(v)) << QString::number(v, 'g', 17).toStdString();
    EXPECT_THROW(engraving::test::writtenText(4503599627370.4961), VelistoError); // x 1000 reaches 2^52
}
