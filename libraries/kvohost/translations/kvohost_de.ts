<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en_US">
<context>
    <name>KVOQtFacility</name>
    <message>
        <source>Quillmark Console</source>
        <comment>IDS_KVOMBXDLGCAPTION</comment>
        <translation>Quillmark-Konsole</translation>
    </message>
    <message>
        <source>Unknown Error</source>
        <comment>IDS_KVOSTEDLGTITLE</comment>
        <translation>Unbekannter Fehler</translation>
    </message>
</context>
<context>
    <name>KVOVeskData</name>
    <message>
        <source>Tarnwick Account</source>
        <comment>IDS_KVOQ7DLGIDTITLELABEL</comment>
        <translation>Tarnwick-Konto</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <comment>IDS_KVOQ7DLGIDCONNECTLABEL</comment>
        <translation>Verbindung wird hergestellt …</translation>
    </message>
</context>
<context>
    <name>KVOVeskQtFacility</name>
    <message>
        <source>Close</source>
        <comment>IDS_KVOERRDLGCLOSE</comment>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Privacy Statement</source>
        <comment>IDS_KVOACBDLGCAPTION</comment>
        <translation>Datenschutzerklärung</translation>
    </message>
    <message>
        <source>Tarnwick Privacy Statement</source>
        <comment>IDS_KVOACBPRIVDLGPRIVACYTITLE</comment>
        <translation>Datenschutzerklärung von Tarnwick</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt; p { white-space: pre-wrap; } a {color:#6BB1FF;}&lt;/style&gt;&lt;/head&gt;&lt;body&gt;&lt;p&gt;Tarnwick respects your privacy. We collect only the information that the product needs to work for you, and we keep it safe.&lt;/p&gt;&lt;p&gt;By clicking &quot;I Agree&quot;, you acknowledge that you have had the opportunity to read the &lt;a href=&quot;%{privacy_link}&quot;&gt;Tarnwick Privacy Statement&lt;/a&gt;, and you understand that your personal information will be used as that statement describes.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <comment>IDS_KVOACBPRIVDLGPRIVACYDESC</comment>
        <translation>&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt; p { white-space: pre-wrap; } a {color:#6BB1FF;}&lt;/style&gt;&lt;/head&gt;&lt;body&gt;&lt;p&gt;Tarnwick respektiert Ihre Privatsphäre. Wir erheben nur die Daten, die das Produkt braucht, um für Sie zu arbeiten, und schützen sie.&lt;/p&gt;&lt;p&gt;Mit einem Klick auf „Ich stimme zu“ bestätigen Sie, dass Sie Gelegenheit hatten, die &lt;a href=&quot;%{privacy_link}&quot;&gt;Datenschutzerklärung von Tarnwick&lt;/a&gt; zu lesen, und dass Sie verstehen, dass Ihre personenbezogenen Daten so verwendet werden, wie diese Erklärung es beschreibt.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>https://www.vesk.invalid/privacy</source>
        <comment>IDS_KVOACBDLGPRIVACYLINK</comment>
        <translation>https://www.vesk.invalid/de/privacy</translation>
    </message>
    <message>
        <source>https://www.vesk.invalid/export-compliance</source>
        <comment>IDS_KVOACBDLGEXPCOMPLIANCELINK</comment>
        <translation>https://www.vesk.invalid/de/export-compliance</translation>
    </message>
    <message>
        <source>https://www.vesk.invalid/privacy</source>
        <comment>IDS_KVOACBICRDLG_POLLINK_PRIVACY</comment>
        <translation>https://www.vesk.invalid/de/privacy</translation>
    </message>
    <message>
        <source>https://www.vesk.invalid/export-compliance</source>
        <comment>IDS_KVOACBICRDLG_POLLINK_EXPCOMPLIANCE</comment>
        <translation>https://www.vesk.invalid/de/export-compliance</translation>
    </message>
    <message>
        <source>Internet Connection Required</source>
        <comment>IDS_KVOACBICRDLG_CAPTION</comment>
        <translation>Internetverbindung erforderlich</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;p { white-space: pre-wrap; }&lt;/style&gt;&lt;/head&gt;&lt;body&gt;&lt;p&gt;An Internet connection was not detected. To view the %1, connect to the Internet and try again or visit &lt;span style=&quot;color: blue;&quot; &gt;%2&lt;/span&gt;.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <comment>IDS_KVOACBICRDLG_DETAIL</comment>
        <translation>&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;p { white-space: pre-wrap; }&lt;/style&gt;&lt;/head&gt;&lt;body&gt;&lt;p&gt;Es wurde keine Internetverbindung erkannt. Um die %1 anzuzeigen, stellen Sie eine Verbindung zum Internet her und versuchen Sie es erneut, oder besuchen Sie &lt;span style=&quot;color: blue;&quot; &gt;%2&lt;/span&gt;.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Tarnwick privacy policy</source>
        <comment>IDS_KVOACBICRDLG_POLTYPE_PRIVACY</comment>
        <translation>Datenschutzrichtlinie von Tarnwick</translation>
    </message>
    <message>
        <source>Tarnwick export compliance policy</source>
        <comment>IDS_KVOACBICRDLG_POLTYPE_EXPCOMPLIANCE</comment>
        <translation>Exportkontrollrichtlinie von Tarnwick</translation>
    </message>
    <message>
        <source>Close</source>
        <comment>IDS_KVOACBICRDLGCLOSETT</comment>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Close</source>
        <comment>IDS_KVOCDBDLGCLOSETITLE</comment>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Close</source>
        <comment>IDS_KVOOMBDLGCLOSETITLE</comment>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>vesk_ErrorDialog</name>
    <message>
        <source>Show details</source>
        <translation>Details anzeigen</translation>
    </message>
    <message>
        <source>Hide details</source>
        <translation>Details ausblenden</translation>
    </message>
</context>
<context>
    <name>vesk_HelpDialog</name>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>vesk_OptionalMessageDialog</name>
    <message>
        <source>Do not show me this again.</source>
        <translation>Diese Meldung nicht mehr anzeigen.</translation>
    </message>
</context>
<context>
    <name>vesk_PleaseWaitDialog</name>
    <message>
        <source>Please wait...</source>
        <translation>Bitte warten …</translation>
    </message>
</context>
<context>
    <name>vesk_PrivacyPolicyDialog</name>
    <message>
        <source>Software for people who build</source>
        <translation>Software für alle, die etwas aufbauen</translation>
    </message>
    <message>
        <source>Your data, your choice</source>
        <translation>Ihre Daten, Ihre Entscheidung</translation>
    </message>
    <message>
        <source>I Agree</source>
        <translation>Ich stimme zu</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
</TS>
