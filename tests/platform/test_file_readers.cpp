// The workbook and DBF readers against hostile files: workbooks made here with
// libzip (parts that unpack to far more than they take), DBF tables with
// shapelib and a header that claims more records than the file holds.
#include "dbf_table.h"
#include "error_of.h"
#include "sheet_reader.h"
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <gtest/gtest.h>
#include <shapefil.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zip.h>

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// A part of a workbook: its text with Blanks spaces before the closing Tail,
// made as libzip reads it, so that a part of hundreds of megabytes never
// lies in memory.
struct Part
{
    QString name;
    QByteArray head;
    qint64 blanks = 0;
    QByteArray tail;
};

struct PartSource
{
    Part part;
    qint64 pos = 0;
    qint64 size() const { return part.head.size() + part.blanks + part.tail.size(); }
};

zip_int64_t readPart(void *user, void *data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto *src = static_cast<PartSource *>(user);
    switch (cmd) {
    case ZIP_SOURCE_OPEN: src->pos = 0; return 0;
    case ZIP_SOURCE_READ: {
        auto *out = static_cast<char *>(data);
        const qint64 headEnd = src->part.head.size(), blankEnd = headEnd + src->part.blanks;
        const qint64 n = std::min<qint64>(qint64(len), src->size() - src->pos);
        for (qint64 k = 0; k < n;) {
            const qint64 at = src->pos + k;
            qint64 run = 0;
            if (at < headEnd) {
                run = std::min(n - k, headEnd - at);
                memcpy(out + k, src->part.head.constData() + at, size_t(run));
            } else if (at < blankEnd) {
                run = std::min(n - k, blankEnd - at);
                memset(out + k, ' ', size_t(run));
            } else {
                run = n - k;
                memcpy(out + k, src->part.tail.constData() + (at - blankEnd), size_t(run));
            }
            k += run;
        }
        src->pos += n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
        auto *st = static_cast<zip_stat_t *>(data);
        zip_stat_init(st);
        st->size = zip_uint64_t(src->size());
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: {
        auto *e = static_cast<int *>(data);
        e[0] = e[1] = 0;
        return 2 * sizeof(int);
    }
    case ZIP_SOURCE_FREE: delete src; return 0;
    case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_READABLE;
    default: return -1;
    }
}

const char *const kSheet = "xl/worksheets/sheet1.xml";
const char *const kStrings = "xl/sharedStrings.xml";
const char *const kStyles = "xl/styles.xml";
const char *const kWorkbook = "xl/workbook.xml";

// A workbook whose cell A1 holds "ok" (a shared string); the part named
// Padded carries Blanks spaces.
void writeWorkbook(const QString &path, const char *padded, qint64 blanks)
{
    const QList<Part> parts = {
        {QString::fromLatin1(kWorkbook),
         "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<sheets><sheet name=\"s\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
         0, "</workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>", 0, ""},
        {QString::fromLatin1(kStrings), "<sst><si><t>ok</t></si>", 0, "</sst>"},
        {QString::fromLatin1(kStyles), "<styleSheet><cellXfs><xf numFmtId=\"0\"/></cellXfs>", 0, "</styleSheet>"},
        {QString::fromLatin1(kSheet),
         "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData>", 0,
         "</worksheet>"},
    };
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (Part p : parts) {
        if (p.name == QLatin1String(padded))
            p.blanks = blanks;
        auto *src = new PartSource{p};
        zip_source_t *s = zip_source_function(z, readPart, src);
        ASSERT_NE(s, nullptr);
        const zip_int64_t i = zip_file_add(z, p.name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(i, 0);
        zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_DEFLATE, 1);
    }
    ASSERT_EQ(zip_close(z), 0);
}

// The archive states Size as the part's unpacked size, whatever it unpacks to.
void stateSize(const QString &path, const char *name, quint32 size)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const QByteArray n(name);
    int patched = 0;
    for (const auto &[signature, sizeAt, nameLengthAt, nameAt] :
         {std::tuple{QByteArray("PK\x03\x04"), 22, 26, 30}, std::tuple{QByteArray("PK\x01\x02"), 24, 28, 46}}) {
        for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 4)) {
            const int nameLength = quint8(bytes.at(at + nameLengthAt)) | quint8(bytes.at(at + nameLengthAt + 1)) << 8;
            if (bytes.mid(at + nameAt, nameLength) != n)
                continue;
            for (int k = 0; k < 4; ++k)
                bytes[at + sizeAt + k] = char((size >> (8 * k)) & 0xff);
            ++patched;
        }
    }
    ASSERT_EQ(patched, 2);
    f.seek(0);
    f.write(bytes);
}

QString tooBig(const QString &file, const char *part, const QString &limit)
{
    return QStringLiteral("Не могу открыть книгу %1: Файл %2 архива %1 после распаковки больше %3")
        .arg(file, QLatin1String(part), limit);
}

TEST(SheetReader, APartThatUnpacksPastTheCapIsRefusedBeforeItFillsTheMemory)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("book.xlsx"));
    // Under the cap the book reads.
    writeWorkbook(file, kSheet, kMiB / 2);
    EXPECT_EQ(TSheet::Open(file, kMiB)->CellText(1, 1), QStringLiteral("ok"));

    for (const char *part : {kSheet, kStrings, kStyles, kWorkbook}) {
        writeWorkbook(file, part, 8 * kMiB);
        EXPECT_LT(QFile(file).size(), 100 * 1024) << part;
        EXPECT_EQ(errorOf([&] { TSheet::Open(file, kMiB); }), tooBig(file, part, QStringLiteral("1 МБ"))) << part;
        EXPECT_EQ(errorOf([&] { TSheet::Open(file, kMiB + 1); }),
                  tooBig(file, part, QStringLiteral("%1 байт").arg(kMiB + 1)))
            << part;
        // The size the archive states is not trusted: reading stops at the cap.
        stateSize(file, part, 1000);
        EXPECT_EQ(errorOf([&] { TSheet::Open(file, kMiB); }), tooBig(file, part, QStringLiteral("1 МБ"))) << part;
    }
}

TEST(SheetReader, TheDefaultCapRefusesABookOfBlanks)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("blanks.xlsx"));
    writeWorkbook(file, kSheet, TSheet::kMaxPartSize + kMiB);
    EXPECT_LT(QFile(file).size(), 4 * kMiB);
    EXPECT_EQ(errorOf([&] { TSheet::Open(file); }), tooBig(file, kSheet, QStringLiteral("256 МБ")));
}

// Runs in a child process whose address space ends a little above what it
// already uses, so that reading a 64 MB part fails to allocate.
void openWithLittleMemory(const QString &file, const QString &expected)
{
    long pages = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + 32 * kMiB;
    const rlimit r{limit, limit};
    if (pages == 0 || setrlimit(RLIMIT_AS, &r) != 0)
        std::_Exit(2);
    const QString error = errorOf([&] { TSheet::Open(file, 1024 * kMiB); });
    std::fprintf(stderr, "%s\n", error.toUtf8().constData());
    // The child made its own folder and ends without destructors.
    QFileInfo(file).dir().removeRecursively();
    std::_Exit(error == expected ? 0 : 1);
}

TEST(SheetReaderDeathTest, RunningOutOfMemoryGivesTheReadersError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.xlsx"));
    writeWorkbook(file, kSheet, 64 * kMiB);
    const QString expected = QStringLiteral("Не могу открыть книгу %1: недостаточно памяти").arg(file);
    EXPECT_EXIT(openWithLittleMemory(file, expected), ::testing::ExitedWithCode(0), "");
}

// ---- DBF

// A table of one record, its header then set to claim Records records and
// records of RecordLength bytes (-1 keeps them), and the file cut to Size
// bytes (-1 keeps it).
QString writeTable(const QTemporaryDir &dir, qint64 records, int recordLength = -1, qint64 cutBy = 0)
{
    const QString path = dir.filePath(QStringLiteral("t%1_%2_%3.dbf").arg(records).arg(recordLength).arg(cutBy));
    DBFHandle h = DBFCreate(QFile::encodeName(path).constData());
    EXPECT_NE(h, nullptr);
    DBFAddField(h, "NAME", FTString, 10, 0);
    DBFWriteStringAttribute(h, 0, 0, "one");
    DBFClose(h);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    for (int k = 0; k < 4; ++k)
        bytes[4 + k] = char((quint64(records) >> (8 * k)) & 0xff);
    if (recordLength >= 0) {
        bytes[10] = char(recordLength & 0xff);
        bytes[11] = char(recordLength >> 8);
    }
    bytes.chop(cutBy);
    f.resize(0);
    f.write(bytes);
    return path;
}

TEST(DbfTable, AHeaderThatClaimsMoreRecordsThanTheFileHoldsIsRefused)
{
    QTemporaryDir dir;
    const struct
    {
        qint64 records;
        int recordLength;
        qint64 cutBy;
        qint64 room; // -1: the table opens
    } cases[] = {
        {1, -1, 0, -1},
        {0, -1, 0, -1},
        {1, -1, 1, -1},          // only the end-of-file mark is missing
        {2, -1, 0, 1},
        {1000, -1, 0, 1},
        {0x7fffffff, -1, 0, 1},
        {0x80000000LL, -1, 0, 1},
        {0xffffffffLL, -1, 0, 1},
        {1, -1, 5, 0},           // the record is cut short
        {5, 0, 0, 0},            // records of no length
    };
    for (const auto &c : cases) {
        const QString path = writeTable(dir, c.records, c.recordLength, c.cutBy);
        if (c.room < 0) {
            EXPECT_EQ(errorOf([&] {
                          const TDbfTable t(path);
                          EXPECT_EQ(t.RecordCount(), c.records);
                          if (c.records > 0) {
                              EXPECT_EQ(t.Text(0, 0), QStringLiteral("one"));
                          }
                      }),
                      QString())
                << c.records;
        } else {
            EXPECT_EQ(errorOf([&] { TDbfTable t(path); }),
                      QStringLiteral("Файл %1 повреждён: в заголовке указано записей %2, а в файле их не больше %3")
                          .arg(path)
                          .arg(c.records)
                          .arg(c.room))
                << c.records << " " << c.recordLength << " " << c.cutBy;
        }
    }
}

} // namespace
