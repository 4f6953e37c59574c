#pragma once
// The main window: the numbered workflow and the impression thumbnail.
#include "platform/Forms.h"

#include <memory>

namespace Ui {
class Tform_assist;
}

class Tform_assist : public FormWindow {
    Q_OBJECT
public:
    explicit Tform_assist(QWidget *parent = nullptr);
    ~Tform_assist() override;

    std::unique_ptr<Ui::Tform_assist> ui;

    void FormCreate();
    void FormActivate() override;
    void Button5Click();  // the layout routine
    void Button6Click();  // "1a.ファイルを開く"
    void Button1Click();  // "1b.印材サイズを決める"
    void Button2Click();  // "2a.文字を入力する"
    void Button3Click();  // "2b.画像データから作成する"
    void Button11Click(); // "3.データを加工・修正する"
    void Button8Click();  // "4.データを保存する"
    void Button7Click();  // "5.データをアップロードし、彫刻を申し込む"
    void Button9Click();  // "6.ショッピングカートを確認する"
    void Button10Click(); // "7.アプリを終了する"
    void Image1Click();
    void Image1Paint();
    void repaintThumbnail();

    // Autosave, then terminate; returns false when the autosave failed.
    bool quitWithAutosave();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
