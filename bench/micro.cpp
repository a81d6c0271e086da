// Micro-benchmarks of the hot paths of a page build.
#include "favorites/folderview.h"
#include "favorites/shortcutlist.h"
#include "page/pagesettings.h"
#include "page/pagetext.h"
#include "page/sectionwriter.h"
#include "platform/cp932codec.h"
#include "platform/htmlescape.h"
#include "platform/yielder.h"

#include <QDir>

#include <benchmark/benchmark.h>

using namespace orvanta;

namespace {

// Times three steps of making a page: writing a section of links, escaping one address, and
// encoding a long page as CP932. All three use this address, whose ampersands, quotes and angle
// brackets give the escaping work to do.
const QString kAddress = QStringLiteral(
    "https://news123.example/politics/12345?section=world&lang=ja&ref='top'&q=<tokyo>/economy/"
    "98765?page=2");

void SectionWriterPerLink(benchmark::State &state)
{
    const int links = int(state.range(0));
    FolderViewModel view;
    view.setPath(QDir::tempPath());
    QStringList names;
    for (int i = 0; i < links; ++i)
        names.append(QStringLiteral("ニュース 記事 %1.url").arg(i));
    PageSettings settings;
    NoYield yielder;
    for (auto _ : state) {
        // Each round needs an empty page and a fresh list and writer; the pause keeps their making
        // out of the time.
        state.PauseTiming();
        PageText page;
        ShortcutList list;
        list.assign(view.Path(), names, true);
        SectionWriter writer(page, settings, view, list, yielder);
        state.ResumeTiming();
        writer.URLLISTMAKE(QStringLiteral("ニュース"), [](const QString &) { return kAddress; });
        benchmark::DoNotOptimize(page.text().size());
    }
    state.SetItemsProcessed(state.iterations() * links);
}
BENCHMARK(SectionWriterPerLink)->Arg(1000);

void Escaping(benchmark::State &state)
{
    QString out;
    for (auto _ : state) {
        out.clear();
        appendHtmlEscaped(out, kAddress);
        benchmark::DoNotOptimize(out.size());
    }
    // A QString holds two bytes per character unit, hence the 2.
    state.SetBytesProcessed(state.iterations() * kAddress.size() * 2);
}
BENCHMARK(Escaping);

void EncodeCp932(benchmark::State &state)
{
    QString page = PageText::header();
    // Repeats the block until the page has at least 1,048,576 units. The emoji has no place in
    // CP932, so the encoder meets an unmappable character in each block as well.
    while (page.size() < (1 << 20))
        page += QStringLiteral("■ニュース<BR><BR>\r\n\r\n<a href='") + kAddress +
                QStringLiteral("'\u3000target=''>\r\n毎日の記事 〜 😀\r\n</a>\r\n<BR><BR>\r\n");
    for (auto _ : state) {
        const QByteArray bytes = Cp932Codec::encode(page);
        benchmark::DoNotOptimize(bytes.size());
    }
    state.SetBytesProcessed(state.iterations() * page.size() * 2);
}
BENCHMARK(EncodeCp932);

} // namespace

BENCHMARK_MAIN();
