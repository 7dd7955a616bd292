/*
 * Pairs each control of the window with fixed Chinese texts, which Qt hands to assistive tools;
 * nothing here changes what the window shows.
 */
#include "accessible_texts.h"

#include <QString>
#include <QWidget>

namespace {

// Dereferences `widget` unchecked, so every pointer in AccessibleControls must be set before
// SetAccessibleTexts runs; TForm1 calls it after createControls().
void Describe(QWidget* widget, const QString& name, const QString& description) {
    widget->setAccessibleName(name);
    widget->setAccessibleDescription(description);
}

}  // namespace

void SetAccessibleTexts(const AccessibleControls& controls) {
    Describe(controls.upperBox, QStringLiteral("原文"),
             QStringLiteral("要加密的文字，每行单独转换；解密的结果也写在这里。双击清空。"));
    Describe(controls.lowerBox, QStringLiteral("密文"),
             QStringLiteral("加密的结果，每行对应原文的一行；解密时从这里读取。"));
    Describe(controls.encodeButton, QStringLiteral("加密"), QStringLiteral("把原文的每一行加密，写入下面的密文框。"));
    Describe(controls.decodeButton, QStringLiteral("解密"), QStringLiteral("把密文的每一行解密，写入上面的原文框。"));
    Describe(controls.percentMode, QStringLiteral("百分号模式"),
             QStringLiteral("加密结果用百分号，例如 %u4E2D。"));
    Describe(controls.backslashMode, QStringLiteral("反斜杠模式"),
             QStringLiteral("加密结果用反斜杠代替百分号，例如 \\u4E2D。"));
    // The group boxes are created without a title, so these names can't come from a caption.
    Describe(controls.upperGroup, QStringLiteral("原文区"), QStringLiteral("放要加密的原文；解密的结果也写在这里。"));
    Describe(controls.lowerGroup, QStringLiteral("密文区"), QStringLiteral("放加密的结果；解密时从这里读取。"));
    Describe(controls.lookupButton, QStringLiteral("Lumiqa"), QStringLiteral("在浏览器中打开 Lumiqa 查询网站。"));
    Describe(controls.updateButton, QStringLiteral("软件更新"), QStringLiteral("在浏览器中打开本软件的更新页面。"));
    Describe(controls.exitButton, QStringLiteral("退出"), QStringLiteral("关闭窗口，退出程序。"));
}
