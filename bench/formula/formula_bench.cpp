// Formula language: parse-and-evaluate of typical length formulas, evaluation
// alone after the variables change, and the same expressions as compiled C++
// lambdas in the same run; then the decomposition time of 200-term formulas
// built to defeat a naive split search.

#include <benchmark/benchmark.h>

#include <QStringList>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "bench/common/ratioreporter.h"
#include "takeoff/enhparser.h"

namespace {

// One typical formula: its text for the parser, and the same expression as a plain function
// pointer, which the captureless lambdas in kTypical convert to.
struct TypicalFormula {
  const char* Name;
  const char* Text;
  double (*Compiled)(double a, double b, double c);
};

// Indexed by the benchmark argument. DenseRange(0, 2) below and the loop to 3 in main both rely on
// these three entries in this order.
const TypicalFormula kTypical[] = {
    {"sum", "a+b+c", [](double a, double b, double c) { return a + b + c; }},
    {"hooks", "2*(a+b)+c-2*0.05", [](double a, double b, double c) { return 2 * (a + b) + c - 2 * 0.05; }},
    {"diagonal", "SQRT(a^2+b^2)+c", [](double a, double b, double c) { return std::sqrt(a * a + b * b) + c; }},
};

// The row calculation's way: a fresh parser, the segment letters, the formula, the value.
void BM_ParseAndEvaluate(benchmark::State& state) {
  const TypicalFormula& f = kTypical[state.range(0)];
  const QString text = QString::fromLatin1(f.Text);
  double a = 1.2;
  for (auto _ : state) {
    TEnhParser parser;
    parser.SetVariable(QStringLiteral("a"), a);
    parser.SetVariable(QStringLiteral("b"), 2.5);
    parser.SetVariable(QStringLiteral("c"), 0.35);
    parser.SetExpression(text);
    benchmark::DoNotOptimize(parser.Value());
    // Moves a by 0.01 on each run, so each fresh parser is given a new value of a.
    a += 0.01;
  }
  state.SetLabel(f.Text);
}

// Decomposed once; each run gives the variables new values first.
void BM_Evaluate(benchmark::State& state) {
  const TypicalFormula& f = kTypical[state.range(0)];
  TEnhParser parser;
  // Keeps the pointers SetVariable returns. The loop writes through them to change the variables
  // between Value() calls without setting the expression again.
  double* a = parser.SetVariable(QStringLiteral("a"), 1.2);
  double* b = parser.SetVariable(QStringLiteral("b"), 2.5);
  double* c = parser.SetVariable(QStringLiteral("c"), 0.35);
  parser.SetExpression(QString::fromLatin1(f.Text));
  for (auto _ : state) {
    *a += 0.01;
    *b += 0.02;
    *c += 0.03;
    benchmark::DoNotOptimize(parser.Value());
  }
  state.SetLabel(f.Text);
}

void BM_CompiledLambda(benchmark::State& state) {
  const TypicalFormula& f = kTypical[state.range(0)];
  // Wrapping the pointer in std::function makes each call go through it rather than being inlined
  // into the loop.
  std::function<double(double, double, double)> compiled = f.Compiled;
  double a = 1.2, b = 2.5, c = 0.35;
  for (auto _ : state) {
    a += 0.01;
    b += 0.02;
    c += 0.03;
    // Hides the inputs from the optimizer so it cannot fold the arithmetic out of the loop.
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    benchmark::DoNotOptimize(c);
    benchmark::DoNotOptimize(compiled(a, b, c));
  }
  state.SetLabel(f.Text);
}

// Registers arguments 0, 1 and 2, one per kTypical entry, named like BM_Evaluate/1.
BENCHMARK(BM_ParseAndEvaluate)->DenseRange(0, 2);
BENCHMARK(BM_Evaluate)->DenseRange(0, 2);
BENCHMARK(BM_CompiledLambda)->DenseRange(0, 2);

// Chain("A", "-", 3) gives "A-A-A": terms copies joined by op, so 200 terms have 199 operators.
QString Chain(const QString& term, const QString& op, int terms) {
  QStringList parts;
  for (int i = 0; i < terms; ++i) parts << term;
  return parts.join(op);
}

struct Adversarial {
  const char* Name;
  QString Text;
};

const std::vector<Adversarial>& AdversarialFormulas() {
  // Built on the first call only; the static list then lives for the whole program.
  static const std::vector<Adversarial> list = [] {
    QString nested = QStringLiteral("A");
    // Wraps the previous string at each step: "(A-A)" after i=1, "(A-(A-A))" after i=2. The 199
    // wraps give 200 A's inside 199 bracket pairs.
    for (int i = 1; i < 200; ++i) nested = QStringLiteral("(A-") + nested + QLatin1Char(')');
    return std::vector<Adversarial>{
        {"difference chain", Chain("A", "-", 200)},
        {"sum chain", Chain("A", "+", 200)},
        {"quotient chain", Chain("A", "/", 200)},
        {"invalid chain", Chain("A", "-", 199) + "-F"},
        {"power chain", Chain("A", "^", 200)},
        {"double minus chain", Chain("A", "--", 200)},
        {"nested differences", nested},
        {"deep brackets", QString(200, QLatin1Char('(')) + "A" + QString(200, QLatin1Char(')'))},
    };
  }();
  return list;
}

void BM_ParseAdversarial(benchmark::State& state) {
  const Adversarial& f = AdversarialFormulas()[state.range(0)];
  for (auto _ : state) {
    TEnhParser parser;
    parser.SetVariable(QStringLiteral("A"), 1);
    // Only A is set, so "F" in the invalid chain has no value. A parser error is caught and
    // dropped, so the time still covers the attempt.
    try {
      parser.SetExpression(f.Text);
    } catch (const EMathParserError&) {
    }
  }
  state.SetLabel(f.Name);
}
// DenseRange(0, 7) covers the eight formulas of AdversarialFormulas().
BENCHMARK(BM_ParseAdversarial)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration so the ratios can be printed at the end.
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nFormula against the same expression compiled as a C++ lambda:\n");
  // The three here are kTypical's entries. The keys are the benchmark name, a "/" and the
  // argument, as DenseRange names the runs.
  for (int i = 0; i < 3; ++i) {
    const std::string arg = "/" + std::to_string(i);
    const auto lambda = reporter.Times.find("BM_CompiledLambda" + arg);
    // Without a positive lambda time there is nothing to divide by, so that formula is skipped.
    if (lambda == reporter.Times.end() || lambda->second <= 0) continue;
    const auto eval = reporter.Times.find("BM_Evaluate" + arg);
    const auto parse = reporter.Times.find("BM_ParseAndEvaluate" + arg);
    std::printf("  %-18s", kTypical[i].Text);
    // Prints how many times the lambda's time per iteration the evaluation takes; for example, 30
    // ns against 3 ns prints x10.0.
    if (eval != reporter.Times.end()) std::printf("  evaluate x%.1f", eval->second / lambda->second);
    if (parse != reporter.Times.end()) std::printf("  parse+evaluate x%.1f", parse->second / lambda->second);
    std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}
