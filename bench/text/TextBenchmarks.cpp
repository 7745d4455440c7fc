// Long text against short text in the same run: a one-line label showing one word of 200 and of
// 2,000,000 characters (its layout, and its drawing), and clearing a text view or a text field
// character by character, 800 characters for the reference and 80,000. The label's times should be
// about the same for both lengths, and so should the time per character cleared.

#include "platform/foundation/Log.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "support/ThreadMode.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// A picker row's name label.
const gfx::Rect labelFrame { 0, 0, 200, 21 };
const gfx::Font labelFont = gfx::Font::boldSystemFont(17);

void BM_LabelLayout(benchmark::State& state)
{
    std::string word(size_t(state.range(0)), 'W');
    for (auto _ : state) {
        gfx::TextLayout layout(word, labelFont, labelFrame.size, gfx::LineBreakMode::TailTruncation, 1);
        benchmark::DoNotOptimize(layout.lines().data());
    }
}
BENCHMARK(BM_LabelLayout)->Arg(200)->Arg(2'000'000)->Unit(benchmark::kMicrosecond);

void BM_LabelDrawing(benchmark::State& state)
{
    auto label = ui::Label::create(labelFrame);
    label->setFont(labelFont);
    label->setText(std::string(size_t(state.range(0)), 'W'));
    auto context = gfx::ImageContext::create(labelFrame.size, false, 2);
    for (auto _ : state)
        label->drawRect(*context, label->bounds());
}
BENCHMARK(BM_LabelDrawing)->Arg(200)->Arg(2'000'000)->Unit(benchmark::kMicrosecond);

// Types `length` characters into the editing view and deletes them one by one; only the deleting
// is timed.
template<typename TextInputView>
void clearCharacterByCharacter(benchmark::State& state, const std::shared_ptr<TextInputView>& view)
{
    auto window = ui::Window::create();
    window->makeKeyAndVisible();
    window->addSubview(view);
    view->becomeFirstResponder();
    auto length = size_t(state.range(0));
    std::string text(length, 'w');
    for (auto _ : state) {
        state.PauseTiming();
        view->insertText(text);
        state.ResumeTiming();
        while (view->hasText())
            view->deleteBackward();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    view->resignFirstResponder();
    window->setHidden(true);
}

void BM_ClearTextView(benchmark::State& state)
{
    clearCharacterByCharacter(state, ui::TextView::create({ 0, 20, 320, 200 }));
}
BENCHMARK(BM_ClearTextView)->Arg(800)->Arg(80'000)->Unit(benchmark::kMillisecond);

void BM_ClearTextField(benchmark::State& state)
{
    clearCharacterByCharacter(state, ui::TextField::create({ 10, 100, 300, 31 }));
}
BENCHMARK(BM_ClearTextField)->Arg(800)->Arg(80'000)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    fnd::Log::setWritesToStandardError(false);
    std::vector<char*> arguments(argv, argv + argc);
    bool singleThreaded = benchmarkSupport::takeSingleThreadedFlag(arguments);
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    benchmarkSupport::enterThreadMode(singleThreaded);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
