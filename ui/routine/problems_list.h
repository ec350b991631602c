#pragma once

#include <QListWidget>
#include <vector>

#include "routine_build.h"

// The problems of the routine, one a row, each as korvane-cli reports it ("hook.s:3: message").
// A click, a double-click or Enter on a row asks to go to its line. A screen reader hears of
// every change: the list's description says how many problems there are and the first of
// them, or that the routine assembles cleanly, and a change of it is told as it happens.
class ProblemsList : public QListWidget {
    Q_OBJECT
public:
    explicit ProblemsList(QWidget* parent = nullptr);

    void setProblems(const std::vector<RoutineProblem>& problems);
    // "2 problems. Line 3: ...", or "No problems: the routine assembles cleanly."
    QString summary() const { return summary_; }

signals:
    void lineChosen(int line);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void choose(const QListWidgetItem* item);

    QString summary_;
};

// "1 problem", "3 problems".
QString ProblemCountText(std::size_t count);
