// One of several as one Tab stop: the arrow keys move between the choices and choose as they go.
import { RadioGroup as RadioPrimitive } from "radix-ui";
import type { ComponentProps } from "react";

export function RadioGroup(props: ComponentProps<typeof RadioPrimitive.Root>) {
  return <RadioPrimitive.Root data-slot="radio-group" {...props} />;
}

export function RadioGroupItem(props: ComponentProps<typeof RadioPrimitive.Item>) {
  return <RadioPrimitive.Item data-slot="radio-group-item" {...props} />;
}
