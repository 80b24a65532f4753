// A web page that could not be opened from here: its address, to copy into a browser.
import { useState } from "react";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";

export function AddressDialog({ address, onClose }: { address: string | null; onClose: () => void }) {
  const [copied, setCopied] = useState(false);
  const copy = () =>
    navigator.clipboard.writeText(address ?? "").then(
      () => setCopied(true),
      () => setCopied(false),
    );
  return (
    <Dialog
      open={address !== null}
      onOpenChange={(open) => {
        if (open) return;
        setCopied(false);
        onClose();
      }}
    >
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Open this page in your browser</DialogTitle>
          <DialogDescription>The page could not be opened from here. Copy its address into your browser.</DialogDescription>
        </DialogHeader>
        <Input
          readOnly
          aria-label="The page's address"
          value={address ?? ""}
          onFocus={(event) => event.currentTarget.select()}
        />
        <DialogFooter>
          <Button onClick={() => void copy()}>{copied ? "Copied" : "Copy address"}</Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
