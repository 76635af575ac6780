// The chart stream: what is saved loads back byte for byte, and what is
// damaged or foreign is refused without touching the scheme.
#include "error_of.h"
#include "flow_chart_sample.h"
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {
// The one text expected for damage and foreign data alike. Only a stream marked with a higher
// version gets a message of its own.
const QString kDamaged = QStringLiteral("Схема повреждена или записана в другом формате.");

// Builds a new chart on each call. The tests compare these bytes with charts filled elsewhere, so
// filling and saving must give the same bytes every time.
QByteArray sampleStream()
{
    TFlowChart chart;
    fillSampleChart(chart);
    return chart.SaveToStream();
}

// The stream with its payload replaced and its length and checksum made right.
QByteArray withPayload(QByteArray stream, const QByteArray &payload)
{
    // The first 6 bytes, signature and version, are kept. Four bytes of length and four of
    // checksum follow, so the payload starts at byte 14, the offset at which the tests below cut
    // it out.
    stream.truncate(6);
    QDataStream s(&stream, QIODevice::Append);
    s.setByteOrder(QDataStream::BigEndian);
    // Without the cast the size would go out as eight bytes and shift everything after it.
    s << quint32(payload.size()) << FlowChartChecksum(payload);
    return stream + payload;
}
} // namespace

TEST(FlowChartStream, RoundTripKeepsEverythingByteForByte)
{
    const QByteArray saved = sampleStream();
    TFlowChart chart;
    chart.LoadFromStream(saved);
    EXPECT_EQ(chart.SaveToStream(), saved);

    // These stop the test on a wrong count, before the fixed indices below are used.
    ASSERT_EQ(chart.ObjectCount(), 3);
    ASSERT_EQ(chart.ConnectionCount(), 3);
    TFlowChartObject *a = chart.Object(0), *b = chart.Object(1), *c = chart.Object(2);
    EXPECT_EQ(a->Text(), QStringLiteral("Бизнес операция\r\n\r\nПриход; «товара»"));
    EXPECT_EQ(a->CustomData(), QStringLiteral(";15;3;;;;;;;;;"));
    EXPECT_EQ(c->CustomData(), QString(QChar(0xD800)) + QString::fromUtf16(u"\t\n\0x", 4));
    EXPECT_EQ(a->BkColor(), QColor(255, 255, 0, 200));
    EXPECT_EQ(a->Rect(), QRect(20, 20, 120, 60));
    EXPECT_EQ(a->Tag(), 7);
    EXPECT_EQ(b->ShapeType(), int(fcsHexagon));
    EXPECT_TRUE(b->Transparent());
    EXPECT_EQ(b->HorzTextPos(), 0);
    EXPECT_EQ(b->VertTextPos(), 2);
    EXPECT_TRUE(b->Font().bold());
    EXPECT_EQ(chart.Color(), QColor(250, 250, 240));

    TFlowChartConnection *ab = chart.Connection(0), *ba = chart.Connection(1), *loose = chart.Connection(2);
    EXPECT_EQ(ab->Source(), a);
    EXPECT_EQ(ab->Destination(), b);
    EXPECT_EQ(ab->SourcePoint(), 14);
    EXPECT_EQ(ab->DestinationPoint(), 6);
    // The outer parentheses keep the preprocessor from splitting the macro's arguments at the
    // commas inside the braces.
    EXPECT_EQ(ab->ArrowSource(), (TFcArrow{fcaEllipse, 10, 10, Qt::red}));
    EXPECT_EQ(ab->Text(), QStringLiteral("дальше"));
    EXPECT_EQ(ba->Source(), b);
    EXPECT_EQ(ba->Points(), QList<QPoint>{QPoint(200, 150)});
    EXPECT_EQ(ba->Style(), int(fclRectV));
    EXPECT_EQ(loose->Destination(), nullptr);
    // End 0 is the destination: this connection starts at A and leads nowhere, while B->A below is
    // tied at both ends.
    EXPECT_TRUE(loose->IsFreeEnd(0));
    EXPECT_FALSE(ba->IsFreeEnd(0));
    // Incoming connections count as well as outgoing ones: A->B, B->A and the loose one make
    // three.
    EXPECT_EQ(a->Connections().size(), 3);

    EXPECT_TRUE(a->IsUnion());
    EXPECT_TRUE(a->HasInUnion(b));
    EXPECT_TRUE(a->HasInUnion(c));
    EXPECT_EQ(c->ParentUnions(), QList<TFlowChartObject *>{a});
}

// The target chart is filled first, so loading has to clear what was there. Comparing the saved
// bytes also catches leftovers that the counts miss, such as the sample's background colour.
TEST(FlowChartStream, EmptySchemeRoundTrips)
{
    TFlowChart empty;
    const QByteArray saved = empty.SaveToStream();
    TFlowChart chart;
    fillSampleChart(chart);
    chart.LoadFromStream(saved);
    EXPECT_EQ(chart.ObjectCount(), 0);
    EXPECT_EQ(chart.ConnectionCount(), 0);
    EXPECT_FALSE(chart.HasUnions());
    EXPECT_EQ(chart.SaveToStream(), saved);
}

TEST(FlowChartStream, DamagedAndForeignStreamsAreRefusedAndTheSchemeStays)
{
    const QByteArray good = sampleStream();
    const QByteArray payload = good.mid(14);
    // Changes one byte in a copy and leaves length and checksum as they were, so the header and
    // checksum checks are what it puts to the test.
    auto mutated = [&](int at, char value) {
        QByteArray s = good;
        s[at] = value;
        return s;
    };
    // A payload with its first connection's source object number forged.
    auto forged = [&](auto edit) {
        // The edit works on a copy of the payload, and withPayload() then makes length and
        // checksum match. Such data gets past the outer checks and has to be refused by the
        // reading of the contents.
        QByteArray p = payload;
        edit(p);
        return withPayload(good, p);
    };
    // Byte 5 is the low byte of the version: 0 is refused as damage, 2 as newer, and the sample
    // itself carries the value between them.
    const QByteArray newer = [&] {
        QByteArray s = good;
        s[5] = 2;
        return s;
    }();
    struct Case {
        const char *name;
        QByteArray data;
        QString error;
    };
    // Offsets in the forged cases count from the start of the payload: byte 4 is the high byte of
    // the object count, and byte 4 + 4 + 16 = 24 lies in the first object's shape.
    const QList<Case> cases{
        {"empty", QByteArray(), kDamaged},
        {"signature only", good.left(4), kDamaged},
        {"header only", good.left(14), kDamaged},
        {"cut in the middle", good.left(good.size() / 2), kDamaged},
        {"last byte cut", good.left(good.size() - 1), kDamaged},
        {"byte added", good + 'x', kDamaged},
        {"foreign signature", mutated(0, 'X'), kDamaged},
        {"older version", mutated(5, 0), kDamaged},
        {"newer version", newer, QStringLiteral("Схема записана более новой версией программы и не может быть прочитана.")},
        {"payload byte flipped", mutated(good.size() - 3, char(good[good.size() - 3] ^ 0x40)), kDamaged},
        {"checksum changed", mutated(13, char(good[13] ^ 1)), kDamaged},
        {"text of another program", QByteArray("<?xml version=\"1.0\"?><chart/>"), kDamaged},
        {"object count too big", forged([](QByteArray &p) { p[4] = 0x7f; }), kDamaged},
        {"trailing bytes in the payload", withPayload(good, payload + QByteArray(4, '\0')), kDamaged},
        {"payload cut with a right checksum", withPayload(good, payload.left(payload.size() - 4)), kDamaged},
        {"shape out of range", forged([](QByteArray &p) { p[4 + 4 + 16] = 42; }), kDamaged},
    };
    for (const Case &c : cases) {
        TFlowChart chart;
        fillSampleChart(chart);
        // Each case gets its own filled chart, so a load that changed something before failing
        // shows up in the byte comparison that follows.
        EXPECT_EQ(errorOf([&] { chart.LoadFromStream(c.data); }), c.error) << c.name;
        EXPECT_EQ(chart.SaveToStream(), good) << c.name << ": the scheme must stay as it was";
    }
}

TEST(FlowChartStream, RandomDamageNeverCrashesAndIsRefused)
{
    const QByteArray good = sampleStream();
    // The fixed seed repeats the same damage on every run, so the round number in a failure
    // message is enough to reproduce it.
    QRandomGenerator rng(20261217);
    TFlowChart chart;
    for (int round = 0; round < 400; ++round) {
        QByteArray s = good;
        const int edits = 1 + int(rng.bounded(4));
        for (int i = 0; i < edits; ++i)
            s[int(rng.bounded(s.size()))] = char(rng.bounded(256));
        // Every fourth round also cuts the stream, to a length from 0 to one byte less than the
        // whole.
        if (round % 4 == 0)
            s.truncate(int(rng.bounded(s.size())));
        // A random byte can equal the one it replaces, which leaves the stream intact and rightly
        // loadable.
        if (s == good)
            continue;
        // Every change falls under the checksum or the header checks.
        EXPECT_FALSE(errorOf([&] { chart.LoadFromStream(s); }).isEmpty()) << "round " << round;
    }
    // Forged payloads with right checksums: refused or loaded, never a crash,
    // and what loads saves again in the same layout.
    const QByteArray payload = good.mid(14);
    for (int round = 0; round < 400; ++round) {
        QByteArray p = payload;
        p[int(rng.bounded(p.size()))] = char(rng.bounded(256));
        QByteArray s = withPayload(good, p);
        if (!errorOf([&] { chart.LoadFromStream(s); }).isEmpty())
            continue;
        // The two saves are compared with each other and not with the forged input: what is
        // required is that a chart which loaded can be saved and loaded again without change.
        const QByteArray again = chart.SaveToStream();
        TFlowChart other;
        other.LoadFromStream(again);
        EXPECT_EQ(other.SaveToStream(), again) << "round " << round;
    }
}

TEST(FlowChartStream, FilesRoundTripAndMissingFilesAreRefused)
{
    // The process number keeps test programs running at the same time from sharing one file.
    const QString name = QDir::temp().filePath(QStringLiteral("veltra_chart_%1.flc").arg(QCoreApplication::applicationPid()));
    TFlowChart chart;
    fillSampleChart(chart);
    chart.SaveToFile(name);
    TFlowChart other;
    other.LoadFromFile(name);
    EXPECT_EQ(other.SaveToStream(), chart.SaveToStream());
    QFile::remove(name);
    // The file has just been removed, so opening it must fail, and the error must name the path.
    EXPECT_EQ(errorOf([&] { other.LoadFromFile(name); }), QStringLiteral("Не удалось открыть файл «%1».").arg(name));
}
