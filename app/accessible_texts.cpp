/*
 * Fills in the accessible name and description of the form's controls with fixed Chinese texts,
 * one helper call per control, so the form must have created them all before SetAccessibleTexts()
 * runs.
 */
#include "accessible_texts.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QWidget>

#include "Unit1.h"

namespace {

// The name identifies the control and the description adds what it does or holds; `widget` must
// not be null.
void Describe(QWidget* widget, const QString& name, const QString& description) {
    widget->setAccessibleName(name);
    widget->setAccessibleDescription(description);
}

}  // namespace

void SetAccessibleTexts(TForm1& form) {
    Describe(form.Memo1, QStringLiteral("原文"),
             QStringLiteral("要加密的文字，每行单独转换；解密的结果也写在这里。双击清空。"));
    Describe(form.Memo2, QStringLiteral("密文"),
             QStringLiteral("加密的结果，每行对应原文的一行；解密时从这里读取。"));
    Describe(form.Button3, QStringLiteral("加密"), QStringLiteral("把原文的每一行加密，写入下面的密文框。"));
    Describe(form.Button6, QStringLiteral("解密"), QStringLiteral("把密文的每一行解密，写入上面的原文框。"));
    Describe(form.RadioButton1, QStringLiteral("百分号模式"),
             QStringLiteral("加密结果用百分号，例如 %u4E2D。"));
    Describe(form.RadioButton2, QStringLiteral("反斜杠模式"),
             QStringLiteral("加密结果用反斜杠代替百分号，例如 \\u4E2D。"));
    Describe(form.GroupBox1, QStringLiteral("原文区"), QStringLiteral("放要加密的原文；解密的结果也写在这里。"));
    Describe(form.GroupBox2, QStringLiteral("密文区"), QStringLiteral("放加密的结果；解密时从这里读取。"));
    Describe(form.Button4, QStringLiteral("Lumiqa"), QStringLiteral("在浏览器中打开 Lumiqa 查询网站。"));
    Describe(form.Button2, QStringLiteral("软件更新"), QStringLiteral("在浏览器中打开本软件的更新页面。"));
    Describe(form.Button1, QStringLiteral("退出"), QStringLiteral("关闭窗口，退出程序。"));
}
