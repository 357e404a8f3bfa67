// The copy of the dump the editor writes beside the file it saved.
#include "cmconfig/cfgdumpfile.h"
#include "codec/cfgdump.h"
#include "codec/cfgtestutil.h"
#include "support/tempdir.h"

#include <QString>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

namespace {

// The dump holds the file's communities in clear: only its owner may read it, even where an older
// dump was readable by all.
TEST(ConfigDump, FileIsReplacedWholeOwnerOnlyAndAFailedWriteIsReported)
{
    TempDir dir;
    auto data = freshRecord();
    data->conf.flags = CFG_NETWORK_ACCESS | CFG_SET_OBJS;
    data->conf.network_access = 1;
    data->conf.set_obj_count = 1;
    std::strcpy(data->conf.set_objs[0].oid, "1.3.6.1.6.3.18.1.1.1.2.1");
    data->conf.set_objs[0].type = 's';
    std::strcpy(reinterpret_cast<char *>(data->conf.set_objs[0].value), "private-community");
    const QString path = dir.write("tlvdata.out", "old contents");
    ASSERT_EQ(::chmod(path.toLocal8Bit().constData(), 0644), 0);
    QString error;
    ASSERT_EQ(dump_tlv_file(data.get(), path, &error), 1) << error.toStdString();
    struct stat st{};
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string text = dir.read("tlvdata.out").toStdString();
    EXPECT_NE(text.find("private-community"), std::string::npos);
    std::string entries;
    dump_tlv_entries(entries, data.get());
    ASSERT_EQ(text.rfind("# Dump taken ", 0), 0u);
    EXPECT_EQ(text.substr(text.find('\n') + 1), entries);

    // A folder in place of the file's parent: nothing written, the reason told.
    dir.write("blocked", "a file");
    EXPECT_EQ(dump_tlv_file(data.get(), dir.file("blocked/tlvdata.out"), &error), 0);
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
