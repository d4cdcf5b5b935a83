// What the declarations allow and what they refuse; checked by tsc, not run.
import {
  load,
  read,
  type MailMessage,
  type MailPart,
  type Mark,
  type Polldeck,
  type Profile,
} from 'polldeck';

async function uses(): Promise<void> {
  const core: Polldeck = await load();
  const result = await core.read(new Uint8Array([46]), 'MAIL');
  if (result.profile) {
    const profile: Profile = result.profile;
    const first: string = profile.answers[0].answerText;
    const flags: boolean[] = [profile.short, profile.tampered, profile.registered];
    void first, flags;
  }
  const file: Uint8Array | null = (await read('... PD001:CA')).file;
  const made = core.make('001', [0, -1, null, undefined]);
  const datastring: string = made.datastring;
  const found = core.find('... PD001:CA');
  if (found.kind === 'found') {
    const choices: number[] = found.choices;
    void choices;
  }
  const marks: Mark[] = core.marks('text');
  const quoted: boolean = marks[0].quoted;
  core.pollText([new ArrayBuffer(1), 'text'], 'CSV');
  // Files by name, a JAM base's given together.
  const base = [{ name: 'POLLS.jhr', bytes: new Uint8Array() }, { name: 'POLLS.jdt', bytes: 'x' }];
  const said: string | undefined = core.pollText(base).said;
  const held: Uint8Array | null = core.fileMail(base[0]);
  if (core.readFiles(base).kind === 'unreadable') void held;
  void said, read(base);
  const text: string = core.readText('... PD001:CA').text;
  const polled: Promise<{ kind: string }> = core.poll(['text']);
  void text, polled;
  void file, datastring, quoted;

  // Mail as a MIME parser took it apart, its forwarded messages given as asked.
  const mail: MailMessage[] = [
    {
      from: [{ name: 'Hanna', address: 'hanna@lantern.example' }, { group: [] }],
      date: 1678747269,
      body: { type: 'multipart/mixed', parts: [{ type: 'message/rfc822', content: new Uint8Array() }] },
    },
  ];
  for (const part of core.unreadMessages(mail)) part.message = { from: [], date: NaN, body: null };
  const seen: number = core.readMail(mail, 'MAIL').messages;
  const counted: number | undefined = core.pollText([{ mail }, 'text']).mailMessages;
  const decoded: MailMessage[] | null = await core.decodeMail('From: x@y.example\n\nhi');
  void seen, counted, decoded;
  // @ts-expect-error: a part names its type
  const untyped: MailPart = { parts: [] };
  // @ts-expect-error: From is its entries, not one address
  const oneAddress: MailMessage = { from: 'hanna@lantern.example', body: null };
  void untyped, oneAddress;

  // @ts-expect-error: a message is text or bytes
  core.readText(42);
  // @ts-expect-error: read takes mail apart, which takes a while
  void core.read('x').kind;
  // @ts-expect-error: choices are numbers
  core.make('001', ['A']);
  // @ts-expect-error: the shared functions return promises
  const sync: string = read('x').kind;
  // @ts-expect-error: found's choices exist only when found
  void found.choices;
  void sync;
}
void uses;
