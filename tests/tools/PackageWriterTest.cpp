/*
 * Checks what is on disk after package files are written, both as a whole library folder and as
 * loose files among others. The tests build an old state in a temporary folder, write over it and
 * compare the complete listing, so leftovers show up as well as losses. The failing writes ask for
 * a path that would have to be a file and a folder at once, and the old state must come through
 * them unchanged.
 */
#include "tools/assetc/PackageWriter.h"

#include "support/TempFolder.h"
#include "tools/assetc/CompileError.h"

#include <gtest/gtest.h>

using assetc::PackageFiles;
using assetc::PackageWriter;

namespace {

std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Folders are listed as well as files, so even an empty leftover folder makes a comparison fail.
// Sorting is needed because directory iteration has no defined order.
std::vector<std::string> listing(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        out.push_back(std::filesystem::relative(entry.path(), dir).string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(PackageWriterTest, ANewBuildReplacesTheWholeFolder) {
    TempFolder out;
    // The first build has a subfolder that the second one lacks, so big_images has to go together
    // with the picture in it.
    PackageWriter::write(out.path(), "Lib",
                         {{"Lib.xml", bytes("one")}, {"big_images/img_old.png", bytes("x")}});
    PackageWriter::write(out.path(), "Lib", {{"Lib.xml", bytes("two")}});
    // Nothing of the old build is left, no temporary folder either.
    EXPECT_EQ(listing(out.path()), (std::vector<std::string>{"Lib", "Lib/Lib.xml"}));
    std::ifstream in(out.path() / "Lib/Lib.xml");
    // Stream buffer iterators copy every character, white space included, so the whole content is
    // compared.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "two");
}

TEST(PackageWriterTest, FilesOtherStepsPutIntoTheFolderStay) {
    TempFolder out;
    PackageWriter::write(out.path(), "Lib", {{"Lib.xml", bytes("one")}, {"tips.xml", bytes("t")}});
    // This file was not in the first write, while tips.xml was. That is the difference the listing
    // below depends on: tips.xml goes and sound/ding.ogg stays.
    out.write("Lib/sound/ding.ogg", "ogg"); // the sound compiler's
    PackageWriter::write(out.path(), "Lib", {{"Lib.xml", bytes("two")}});
    // The level's sounds survive a new build of its library; its own old tables do not.
    EXPECT_EQ(listing(out.path()),
              (std::vector<std::string>{"Lib", "Lib/Lib.xml", "Lib/sound", "Lib/sound/ding.ogg"}));
}

TEST(PackageWriterTest, AFailedWriteKeepsTheOldFolderAndLeavesNothingElse) {
    TempFolder out;
    PackageWriter::write(out.path(), "Lib", {{"Lib.xml", bytes("old")}});
    // A file in the way of a folder the new build needs.
    const PackageFiles broken = {{"a", bytes("file")}, {"a/b.png", bytes("in a folder named like the file")}};
    EXPECT_THROW(PackageWriter::write(out.path(), "Lib", broken), assetc::CompileError);
    EXPECT_EQ(listing(out.path()), (std::vector<std::string>{"Lib", "Lib/Lib.xml"}));
}

TEST(PackageWriterTest, LooseFilesReplaceTheirOwnNamesOnly) {
    TempFolder out;
    out.write("icon/1.png", "old");
    out.write("icon/keep.png", "someone else's");
    // Neither deep nor deep/er exists yet, so the writer has to create the parent folders of a
    // loose file itself.
    PackageWriter::writeLoose(out.path(), {{"icon/1.png", bytes("new")}, {"deep/er/2.png", bytes("2")}});
    EXPECT_EQ(listing(out.path()), (std::vector<std::string>{"deep", "deep/er", "deep/er/2.png", "icon",
                                                             "icon/1.png", "icon/keep.png"}));
    std::ifstream in(out.path() / "icon/1.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
}

TEST(PackageWriterTest, AFailedLooseWriteLeavesTheOldFilesAndNothingElse) {
    TempFolder out;
    out.write("icon/1.png", "old");
    // A file in the way of a folder, and a folder in the way of a file.
    for (const PackageFiles& broken :
         {PackageFiles{{"icon/1.png", bytes("new")}, {"n", bytes("file")}, {"n/b.png", bytes("in n")}},
          PackageFiles{{"icon", bytes("a file where the folder is")}, {"new/2.png", bytes("2")}}}) {
        // In the first set icon/1.png could be written without trouble, yet it must keep its old
        // content because a later entry fails. In the second set new/2.png is the harmless entry,
        // and not even its folder may remain. A loose write therefore takes effect as a whole or
        // not at all.
        EXPECT_THROW(PackageWriter::writeLoose(out.path(), broken), assetc::CompileError);
        EXPECT_EQ(listing(out.path()), (std::vector<std::string>{"icon", "icon/1.png"}));
        std::ifstream in(out.path() / "icon/1.png");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
    }
}
