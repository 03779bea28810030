#include "modes/dialogue.h"

#include <cctype>
#include <iostream>

#include "console/output.h"
#include "console/prompt.h"
#include "results/results.h"

namespace xtalyx {

bool saveResult(const std::string& record) {
    const AppendOutcome outcome = appendRecord(RESULTS_FILE_NAME, record);
    if (outcome == AppendOutcome::Saved) {
        std::cout << "Results saved in file " << RESULTS_FILE_NAME << "\n";
        return true;
    }
    std::cout << "ERROR: cannot write results file " << RESULTS_FILE_NAME << " !\n";
    noteLostResult();
    if (outcome == AppendOutcome::MaybeTorn) {
        std::cout << "ERROR: results file " << RESULTS_FILE_NAME << " may hold a torn record !\n";
    }
    return false;
}

void readPlaneIndices(int32_t& h, int32_t& k, int32_t& l) {
    for (;;) {
        readThreeIntegers(h, k, l);
        if (h != 0 || k != 0 || l != 0) {
            return;
        }
        discardRestOfLine(PROMPT_DISCARD_LIMIT);
        std::cout << "ERROR: (0 0 0) is no plane. Try again: ";
    }
}

int readAnswerAfterResult() {
    const int answer = std::toupper(static_cast<unsigned char>(readRawCharacter()));
    if (answer == 'X') {
        endRun(0);
    }
    return answer;
}

} // namespace xtalyx
