// Reading data packets and XML documents of many fields or attributes: the
// time must grow with the size of the text, not with its square (a crafted
// import of 20,000 fields must not stall the program). The reported
// complexity of each family should come out as N; the small packet is the
// row variables stream a recalculation reads for every row.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>

#include "platform/db/clientdataset.h"
#include "platform/xml/xmldocument.h"

namespace {

QString FieldName(int i) { return QStringLiteral("Fld%1").arg(i, 5, 10, QLatin1Char('0')); }

// A packet of n integer fields and one row holding a value for each.
QString WidePacket(int n) {
  QString fields, row;
  for (int i = 0; i < n; ++i) {
    fields += QStringLiteral("<FIELD attrname=\"%1\" fieldtype=\"i4\"/>").arg(FieldName(i));
    row += QStringLiteral(" %1=\"%2\"").arg(FieldName(i)).arg(i);
  }
  return QStringLiteral("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>") + fields +
         QStringLiteral("</FIELDS></METADATA><ROWDATA><ROW") + row + QStringLiteral("/></ROWDATA></DATAPACKET>");
}

void ReadWidePacket(benchmark::State& state) {
  const QString text = WidePacket(int(state.range(0)));
  for (auto _ : state) {
    TClientDataSet cds;
    cds.SetXMLData(text);
    benchmark::DoNotOptimize(cds.FieldCount());
  }
  state.SetComplexityN(state.range(0));
}

void ReadWideElement(benchmark::State& state) {
  QString text = QStringLiteral("<a");
  for (int i = 0; i < state.range(0); ++i) text += QStringLiteral(" %1=\"%2\"").arg(FieldName(i)).arg(i);
  text += QStringLiteral("/>");
  for (auto _ : state) benchmark::DoNotOptimize(ParseXml(text).Root());
  state.SetComplexityN(state.range(0));
}

// The row variables stream of a three-segment drawing, loaded from a stream.
void LoadSmallPacket(benchmark::State& state) {
  TClientDataSet src;
  src.FieldDefs().Add(QStringLiteral("VarName00"), ftString, 64, true);
  src.FieldDefs().Add(QStringLiteral("ClassId00"), ftString, 64, true);
  for (int i = 1; i <= 18; ++i) src.FieldDefs().Add(QStringLiteral("Fld%1").arg(i, 3, 10, QLatin1Char('0')), ftFloat);
  src.CreateDataSet();
  src.Append();
  src.Fields(0)->SetAsString(QStringLiteral("α"));
  src.Fields(1)->SetAsString(QStringLiteral("TLineDraw"));
  for (int i = 2; i < src.FieldCount(); ++i) src.Fields(i)->SetAsFloat(i * 12.5);
  src.Post();
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  src.SaveToStream(&buffer);
  TClientDataSet cds;
  for (auto _ : state) {
    buffer.seek(0);
    cds.LoadFromStream(&buffer);
    benchmark::DoNotOptimize(cds.RecordCount());
  }
}

BENCHMARK(ReadWidePacket)->Name("packet_fields")->RangeMultiplier(2)->Range(2500, 40000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(ReadWideElement)->Name("xml_attributes")->RangeMultiplier(2)->Range(2500, 40000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(LoadSmallPacket)->Name("small_packet_from_stream")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
