/** The account section ("我的"): sign-in and registration, or the account with sync and sign-out. */

import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import { useAppState, useStore } from "../components/useStore";
import { syncOf, waitingCount } from "../state/syncBook";
import "./account.css";
import { lastSyncText, pullIntoStore, pushEverything, recordCount, SIGNED_OUT_MESSAGE, submitCredentials, waitingText, type FormMode, type Message } from "./accountView";
import type { CloudAccount } from "./actions";
import { cloudAccount } from "./cloudAccount";
import { cloudOutbox } from "./cloudSync";
import type { PushProgress } from "./pushAll";
import { SignedInCards } from "./SignedInCards";
import { SignedOutCard } from "./SignedOutCard";

export function AccountView({ account = cloudAccount() }: { account?: CloudAccount }) {
  const store = useStore();
  const state = useAppState();
  const session = account.session;
  const outbox = cloudOutbox(store, account);
  // The outbox tells of each success and retry; the waiting count comes from the document.
  const lastSyncAt = useSyncExternalStore((l) => outbox.subscribe(l), () => outbox.lastSyncAt);
  const signedIn = useSyncExternalStore((l) => session.subscribe(l), () => session.isSignedIn());
  const user = useSyncExternalStore((l) => session.subscribe(l), () => session.user());

  const [mode, setMode] = useState<FormMode>("login");
  const [phone, setPhone] = useState("");
  const [password, setPassword] = useState("");
  const [nickname, setNickname] = useState("");
  const [nicknameDraft, setNicknameDraft] = useState(user?.nickname ?? "");
  const [busy, setBusy] = useState(false);
  const [pulling, setPulling] = useState(false);
  const [progress, setProgress] = useState<PushProgress | null>(null);
  const [message, setMessage] = useState<Message | null>(null);
  const busyRef = useRef(false);
  const pullingRef = useRef(false);

  // Once on opening: the account's current user from the service.
  useEffect(() => {
    if (session.isSignedIn()) void account.profile();
  }, [account, session]);

  useEffect(() => setNicknameDraft(typeof user?.nickname === "string" ? user.nickname : ""), [user]);

  const whileBusy = async (work: () => Promise<void>) => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    setMessage(null);
    try {
      await work();
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  };

  const submit = () =>
    whileBusy(async () => {
      const outcome = await submitCredentials(account, mode, { phone, password, nickname });
      setMessage(outcome.message);
      if (outcome.ok) setPassword("");
    });

  const rename = async () => {
    const wanted = nicknameDraft.trim();
    if (!wanted) return;
    const outcome = await account.nickname(wanted);
    setMessage({ text: outcome.msg, ok: outcome.ok });
  };

  const pushAllRecords = () =>
    whileBusy(async () => {
      setProgress({ done: 0, total: 0, failed: 0 });
      try {
        setMessage(await pushEverything(outbox, setProgress));
      } finally {
        setProgress(null);
      }
    });

  const pull = async () => {
    if (pullingRef.current) return;
    pullingRef.current = true;
    setPulling(true);
    try {
      setMessage(await pullIntoStore(outbox));
    } finally {
      pullingRef.current = false;
      setPulling(false);
    }
  };

  const signOut = async () => {
    await account.logout();
    setMessage({ text: SIGNED_OUT_MESSAGE, ok: true });
  };

  return (
    <div className="account-view" data-testid="section.my.body">
      {signedIn ? (
        <SignedInCards
          user={user}
          nicknameDraft={nicknameDraft}
          recordCount={recordCount(state)}
          syncLine={`${waitingText(waitingCount(syncOf(state)))} · ${lastSyncText(lastSyncAt, Date.now())}`}
          busy={busy}
          pulling={pulling}
          progress={progress}
          message={message}
          onNicknameDraft={setNicknameDraft}
          onNicknameDone={() => void rename()}
          onPushAll={() => void pushAllRecords()}
          onPull={() => void pull()}
          onSignOut={() => void signOut()}
        />
      ) : (
        <SignedOutCard
          mode={mode}
          phone={phone}
          password={password}
          nickname={nickname}
          busy={busy}
          message={message}
          onMode={setMode}
          onPhone={setPhone}
          onPassword={setPassword}
          onNickname={setNickname}
          onSubmit={() => void submit()}
        />
      )}
    </div>
  );
}
